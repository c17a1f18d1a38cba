/* A plain C program that tells the execution manager it is up. */

#include <stdio.h>

#include "tovo/kiv/startup/ready_signal.h"

int main(void) {
  kiv_report_ready();
  puts("reported ready");
  return 0;
}
