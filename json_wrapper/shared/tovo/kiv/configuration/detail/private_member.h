#pragma once

namespace tovo::kiv::configuration::detail {

/// Hands out a pointer to a private member of the library: an explicit instantiation may
/// name one. Each use declares `friend Member member_of(Tag)` in a tag type of its own in
/// this namespace and instantiates this template once, in one source file.
template <class Tag, class Member, Member pointer>
struct Private_member {
  friend Member member_of(Tag) { return pointer; }
};

}  // namespace tovo::kiv::configuration::detail
