#ifndef QFX_BENCH_LAYOUT_H_
#define QFX_BENCH_LAYOUT_H_

// What qfx-bench-data writes under the data directory and qfx-bench reads.
//
//   STAMP                  the generator's version and sizes; a match skips generation
//   big/                   board of area BIG (list, add from FILES.BBS, refresh)
//     QF.DAT  DATA/FBASES.DAT  DATA/VERBOSE.DAT  DIRS/BIG.DIR
//     FILES/BIG/           one small file per record, plus the new uploads of FILES.BBS
//   zips/                  board of area UPLOADS (add with FILE_ID.DIZ)
//     QF.DAT  DATA/FBASES.DAT  DATA/VERBOSE.DAT  DIRS/UPLOADS.DIR  FILES/UPLOADS/*.ZIP
//   pristine/              the files a run changes, copied back before every run
//     BIG.DIR  BIG-FILES.BBS  UPLOADS.DIR  UPLOADS-VERBOSE.DAT  UPLOADS-FILES.BBS
//   small/ tiny/           boards of area SMALL with short descriptions and no long ones,
//                          kSmallRecords and kTinyRecords records (list, refresh)
//     QF.DAT  DATA/FBASES.DAT  DATA/VERBOSE.DAT  DIRS/SMALL.DIR
//     FILES/SMALL/         exactly one small file per record, nothing else
//   small-add/ tiny-add/   the same records, FILES/SMALL/ holding only the
//                          kBbsLines files that FILES.BBS names (add)
//   pristine/{SMALL,TINY}.DIR  {SMALL,TINY}-FILES.BBS
//   hashes/                board of area HASHES (check --hash with and without QFX-HASH.DB)
//     QF.DAT  DATA/FBASES.DAT  DATA/VERBOSE.DAT  DIRS/HASHES.DIR
//     FILES/HASHES/        kHashFiles files of kHashFileBytes each, every one with a record

namespace qfx::bench {

inline constexpr int kBigRecords = 32767;
inline constexpr int kBbsLines = 1000;
// Of the FILES.BBS lines, this many name existing records (replaced), the
// rest new uploads (appended).
inline constexpr int kBbsReplacing = 500;
inline constexpr int kZipUploads = 500;
inline constexpr int kHashFiles = 1000;
inline constexpr int kHashFileBytes = 1 << 20;

// The floor rows' boards: the large one measured, the tiny one only for
// telling whether memory grows with the record count.
inline constexpr int kSmallRecords = 32767;
inline constexpr int kTinyRecords = 1024;

inline constexpr const char* kStamp =
    "qfx-bench-data 2 records=32767 bbs=1000/500 zips=500 small=32767/1024";

inline constexpr const char* kBigArea = "BIG";
inline constexpr const char* kZipArea = "UPLOADS";
inline constexpr const char* kSmallArea = "SMALL";
inline constexpr const char* kHashArea = "HASHES";

}  // namespace qfx::bench

#endif
