/*
 * Runs the pack of VERBOSE.DAT and reports how it went. PackCommand reads its option, ends the
 * session's own reading of the store and leaves the work to PackVerboseStore; the rest turns the
 * PackResult into lines. A refusal ends the run with an error status, and otherwise warnings,
 * counts and the sizes before and after follow.
 */
#include "commands/pack.h"

#include "commands/usage_error.h"
#include "platform/dos_error.h"
#include "platform/progress.h"
#include "platform/run_error.h"
#include "store/area_files.h"
#include "store/verbose_pack.h"

namespace qfx {

namespace {

void WriteBroken(Console& out, const BrokenText& broken) {
  out.Write(broken.dir_file);
  out.Write(": ");
  // A name that UnusableNameReason objects to is not printed; the record's number identifies it
  // instead.
  if (UnusableNameReason(broken.name)) {
    out.Write("record ");
    out.Number(broken.record);
  } else {
    out.Write(broken.name);
  }
  out.Write(": text pointer outside VERBOSE.DAT: offset ");
  out.Number(broken.offset);
  out.Write(", length ");
  out.Number(broken.length);
  out.EndLine();
}

}  // namespace

void PackCommand(Session& session) {
  bool drop_broken = false;
  for (size_t i = 1; i < session.run.args.size(); ++i) {
    const std::string& word = session.run.args[i];
    if (word == "--drop-broken") {
      drop_broken = true;
    } else if (word.size() > 1 && word[0] == '-') {
      UnknownOption(session, word, {"--drop-broken"});
    } else {
      UsageError(session, "unexpected word '" + word + "': pack works on every directory file");
    }
  }
  // The store is about to be rewritten: nothing may still be reading it.
  session.board.verbose.EndReading();
  Progress progress(session.run.diagnostics, "pack", 0, ProgressUnit::kBytes);
  PackResult result =
      PackVerboseStore(session.board.disk, session.board.settings, drop_broken, &progress);
  Console& out = session.run.console;
  // Printed before the refusal is tested, so a refused pack still shows which records stopped it.
  for (const BrokenText& broken : result.broken) WriteBroken(out, broken);
  if (result.refused) {
    out.Number(static_cast<int64_t>(result.broken.size()));
    out.Line(" records point outside VERBOSE.DAT; nothing was packed");
    session.run.diagnostics.Error(
        "pack refused: records point outside VERBOSE.DAT (see qfx check); "
        "qfx pack --drop-broken sets their texts to none");
    throw RunExit(kAccessDenied);
  }
  // Records left alone do not fail the run: it warns, then still prints the sizes and returns
  // normally.
  if (result.records_left > 0) {
    session.run.diagnostics.Warning(
        std::to_string(result.records_left) +
        " records another program changed while they were packed were left as it made them; "
        "qfx check tells whether their texts are whole");
  }
  if (result.dropped > 0) {
    out.Number(result.dropped);
    out.Line(result.dropped == 1 ? " broken text dropped" : " broken texts dropped");
  }
  out.Write("VERBOSE.DAT packed: ");
  out.Number(result.old_size);
  out.Write(" bytes to ");
  out.Number(result.new_size);
  out.Line(" bytes");
}

}  // namespace qfx
