#pragma once
/// The whole JSON wrapper: documents, nodes, iterators and their handles.

#include "tovo/kiv/configuration/json.h"
#include "tovo/kiv/configuration/json_iterator.h"
#include "tovo/kiv/configuration/json_iterator_const.h"
#include "tovo/kiv/configuration/json_node.h"
#include "tovo/kiv/configuration/json_node_const.h"
#include "tovo/kiv/configuration/json_reference.h"
#include "tovo/kiv/configuration/json_sentinels.h"
