#ifndef QFX_TESTS_SUPPORT_EXPORT_FIXTURES_H_
#define QFX_TESTS_SUPPORT_EXPORT_FIXTURES_H_

// What the tests of the export writers share: a sink that keeps what it
// is given, and an area as the catalogue gives one.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "present/export_writer.h"
#include "store/area.h"

namespace qfx {
namespace testkit {

// An export's bytes caught in a string, with how they came: how many
// pieces, and the largest.
class StringExportSink : public ExportSink {
 public:
  void Put(std::string_view bytes) override {
    text.append(bytes);
    ++puts;
    largest = std::max(largest, bytes.size());
  }
  std::string text;
  int puts = 0;
  size_t largest = 0;
};

// An area of the catalogue, its files in FILES\X\.
inline Area CatalogueArea(int32_t number, const std::string& name,
                          const std::string& title = "A title") {
  return Area(AreaRecord{name, title, "FILES\\X\\"}, number, HostSettings{}, name);
}

}  // namespace testkit
}  // namespace qfx

#endif
