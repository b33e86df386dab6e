#ifndef QFX_TESTS_SUPPORT_ZIP_BUILDER_H_
#define QFX_TESTS_SUPPORT_ZIP_BUILDER_H_

#include <string>

namespace qfx {
namespace board {

// A ZIP archive, made with libarchive's writer, holding one regular member.
std::string ZipWithMember(const std::string& member_name, const std::string& content);

inline std::string ZipWithDiz(const std::string& diz) { return ZipWithMember("FILE_ID.DIZ", diz); }

}  // namespace board
}  // namespace qfx

#endif
