#include "generators/schema_generators.h"

#include <algorithm>
#include <random>

namespace fdpreserve::bench {

namespace {

std::string join(const Instance::Names& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += ',';
    text += names[i];
  }
  return text;
}

AttributeSet to_set(const Instance::Names& names) {
  AttributeSet set;
  for (const std::string& name : names) set.insert(std::string_view(name));
  return set;
}

// Built by appending: GCC 12 warns falsely on "A" + std::to_string(i).
std::string numbered(char prefix, std::size_t i) {
  std::string name(1, prefix);
  name += std::to_string(i);
  return name;
}

std::string chain_name(std::size_t i) { return numbered('A', i); }

}  // namespace

std::string Instance::input_text() const {
  std::string text;
  for (const Names& scheme : schemes) text += join(scheme) + '\n';
  text += '\n';
  for (const auto& [left, right] : dependencies) text += join(left) + "->" + join(right) + '\n';
  return text;
}

Decomposition Instance::decomposition() const {
  Decomposition result;
  for (const Names& scheme : schemes) result.insert(to_set(scheme));
  return result;
}

DependencyTable Instance::table() const {
  DependencyTable result;
  for (const auto& [left, right] : dependencies)
    result.insert(Dependency{to_set(left), to_set(right)});
  return result;
}

std::size_t Instance::attribute_count() const {
  AttributeSet names;
  for (const Names& scheme : schemes) {
    for (const std::string& name : scheme) names.insert(std::string_view(name));
  }
  for (const auto& [left, right] : dependencies) {
    for (const std::string& name : left) names.insert(std::string_view(name));
    for (const std::string& name : right) names.insert(std::string_view(name));
  }
  return names.size();
}

Instance ring(std::size_t n) {
  Instance instance;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    instance.schemes.push_back({chain_name(i), chain_name(i + 1)});
    instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 1)}});
  }
  instance.dependencies.push_back({{chain_name(n - 1)}, {chain_name(0)}});
  return instance;
}

Instance broken_ring(std::size_t n) {
  Instance instance = ring(n);
  instance.schemes.erase(instance.schemes.begin() + static_cast<std::ptrdiff_t>(n / 2));
  instance.preserved = false;
  return instance;
}

Instance skip_chain(std::size_t n) {
  Instance instance;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    instance.schemes.push_back({chain_name(i), chain_name(i + 1)});
    instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 1)}});
    if (i + 2 < n) instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 2)}});
  }
  return instance;
}

Instance random_schema(std::size_t n, unsigned seed) {
  Instance instance;
  std::mt19937 random(seed);
  const std::size_t names = n < 8 ? 8 : n;  // room for five distinct names
  std::uniform_int_distribution<std::size_t> pick_name(0, names - 1);
  std::uniform_int_distribution<std::size_t> left_size(1, 3);
  std::uniform_int_distribution<std::size_t> right_size(1, 2);
  std::bernoulli_distribution split(0.2);
  auto draw = [&](std::size_t count, const Instance::Names& avoid) {
    Instance::Names drawn;
    while (drawn.size() < count) {
      std::string name = numbered('a', pick_name(random));
      if (std::find(drawn.begin(), drawn.end(), name) == drawn.end() &&
          std::find(avoid.begin(), avoid.end(), name) == avoid.end()) {
        drawn.push_back(std::move(name));
      }
    }
    return drawn;
  };
  std::size_t links = 0;
  for (std::size_t i = 0; i < names / 2; ++i) {
    Instance::Names left = draw(left_size(random), {});
    Instance::Names right = draw(right_size(random), left);
    if (split(random)) {
      const std::string link = numbered('k', links++);
      Instance::Names first = left;
      first.push_back(link);
      Instance::Names second = right;
      second.push_back(link);
      instance.schemes.push_back(first);
      instance.schemes.push_back(second);
      instance.dependencies.push_back({left, {link}});
      instance.dependencies.push_back({{link}, right});
    } else {
      Instance::Names scheme = left;
      scheme.insert(scheme.end(), right.begin(), right.end());
      instance.schemes.push_back(scheme);
    }
    instance.dependencies.push_back({std::move(left), std::move(right)});
  }
  return instance;
}

Instance wide_schemes(std::size_t n, std::size_t width) {
  Instance instance;
  const std::size_t step = width / 2;
  std::size_t covered = 0;
  for (std::size_t start = 0; start + width <= n; start += step) {
    Instance::Names scheme;
    for (std::size_t i = start; i < start + width; ++i) scheme.push_back(chain_name(i));
    instance.schemes.push_back(std::move(scheme));
    covered = start + width;
    if (start + step + width <= n) {
      instance.dependencies.push_back(
          {{chain_name(start)}, {chain_name(start + step + width - 1)}});
    }
  }
  for (std::size_t i = 0; i + 1 < covered; ++i) {
    instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 1)}});
  }
  return instance;
}

}  // namespace fdpreserve::bench
