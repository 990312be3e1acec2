// Room for bytes that starts on a page boundary: the kernel copies to and
// from aligned buffers several times faster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr size_t iPage = 4096;

// Returns n rounded up to whole pages.
constexpr size_t wholepages(size_t n) { return (n + iPage - 1) / iPage * iPage; }

struct pagebuffer {
  std::unique_ptr<char[]> store;
  char* data = nullptr;  // page-aligned, n bytes
};

// Returns n bytes of room, page-aligned and left uninitialised, so that
// pages never used are never touched.
inline pagebuffer makepagebuffer(size_t n) {
  pagebuffer b;
  b.store = std::make_unique_for_overwrite<char[]>(n + iPage);
  const auto iAt = reinterpret_cast<uintptr_t>(b.store.get());
  b.data = b.store.get() + (iPage - iAt % iPage) % iPage;
  return b;
}
