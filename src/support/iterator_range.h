// A view of [begin, end) of any random-access container, such as a run of a
// std::deque. std::ranges::subrange would do, but clang 14 rejects it over
// libstdc++ 12's deque iterators.
#ifndef FDPRESERVE_SUPPORT_ITERATOR_RANGE_H_
#define FDPRESERVE_SUPPORT_ITERATOR_RANGE_H_

#include <cstddef>

namespace fdpreserve::analysis {

template <typename Iterator>
class IteratorRange {
 public:
  IteratorRange(Iterator begin, Iterator end) : begin_(begin), end_(end) {}

  Iterator begin() const { return begin_; }
  Iterator end() const { return end_; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  bool empty() const { return begin_ == end_; }
  decltype(auto) operator[](std::size_t i) const { return begin_[i]; }

 private:
  Iterator begin_;
  Iterator end_;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_ITERATOR_RANGE_H_
