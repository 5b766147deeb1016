// libFuzzer target: one input is one editing session. A client that counts positions in UTF-16
// or in UTF-8 opens a document under one of the server's file kinds (or leaves it unopened),
// asks every feature at a few positions, replaces the text by a second one (formatted, renamed
// or hand-edited) and asks again. Every answer is checked against the text the server holds,
// in the client's units, and encoded as it would be sent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "answer_checks.h"
#include "document_lines.h"
#include "server/cw/state.h"
#include "server/rpc/framing.h"
#include "session_plan.h"

namespace {

using namespace cw;
using cw::fuzz::Require;

// Every record is built and formatted as in a debug session, then dropped: the search sees
// the logging paths without filling the terminal.
struct DiscardingSink : logger::Sink {
  bool Write(std::string_view) override { return true; }
  std::optional<std::string> Close() override { return std::nullopt; }
};

logger::Logger& discardingLog() {
  static std::unique_ptr<logger::Logger> log =
      logger::NewJsonLogger(std::make_unique<DiscardingSink>(), logger::kDebug);
  return *log;
}

class Session {
 public:
  // Until the first store, the plan's text is only in the editor.
  explicit Session(const fuzz::SessionPlan& plan) : plan_(plan), text_(plan.text) {
    if (plan.name.isFile) {
      Require(server::FileNameFromURI(plan.name.uri).has_value(), "a file URI names a file");
    }
    state_.SetPositionEncoding(plan.encoding);
  }

  void Store(const std::string& text, bool throughOpen) {
    logger::Logger& log = discardingLog();
    if (throughOpen) {
      state_.OpenDocument(log, plan_.name.uri, text);
    } else {
      state_.UpdateDocument(log, plan_.name.uri, text);
    }
    text_ = text;
    stored_ = plan_.name.isFile;
  }

  // Asks every feature at every planned position and checks the answers.
  void AskEverything() {
    const server::Store* store = state_.Find(plan_.name.uri);
    Require((store != nullptr) == stored_, "a document is stored exactly when sent");
    if (store != nullptr) {
      Require(store->document == text_, "the stored text is the text sent");
      Require(store->fileType == plan_.name.kind, "the file kind follows the base name");
    }
    // Answers name the document by the URI it was sent under, however that spells it.
    const fuzz::CheckedDocument doc(text_, stored_, plan_.name.uri, plan_.name.uri, plan_.name.kind,
                                    plan_.encoding);
    logger::Logger& log = discardingLog();
    const std::string& uri = plan_.name.uri;

    const lsp::FormatResponse format = state_.TextDocumentFormatting(log, nextId_, uri);
    fuzz::CheckEnvelope(format.response, nextId_++);
    fuzz::CheckFormatting(doc, format);
    send(format);
    formatted_ = format.result.empty() ? std::nullopt : doc.lines.Apply(format.result);

    renamed_.reset();
    for (const fuzz::RequestSpot& spot : plan_.requests) {
      const lsp::Position pos = fuzz::ResolvePosition(spot, text_, plan_.encoding);

      const lsp::HoverResponse hover = state_.Hover(log, nextId_, uri, pos);
      fuzz::CheckEnvelope(hover.response, nextId_++);
      fuzz::CheckHover(doc, hover);
      send(hover);

      const lsp::CompletionResponse completion =
          state_.TextDocumentCompletion(log, nextId_, uri, pos);
      fuzz::CheckEnvelope(completion.response, nextId_++);
      fuzz::CheckCompletion(doc, pos, completion);
      send(completion);

      fuzz::SymbolAnswers symbols;
      symbols.newName = fuzz::ResolveNewName(spot, text_);
      symbols.definition = state_.Definition(log, nextId_, uri, pos);
      fuzz::CheckEnvelope(symbols.definition.response, nextId_++);
      symbols.referencesWithDeclaration =
          state_.TextDocumentReferences(log, nextId_, uri, pos, true);
      fuzz::CheckEnvelope(symbols.referencesWithDeclaration.response, nextId_++);
      symbols.referencesWithoutDeclaration =
          state_.TextDocumentReferences(log, nextId_, uri, pos, false);
      fuzz::CheckEnvelope(symbols.referencesWithoutDeclaration.response, nextId_++);
      symbols.prepareRename = state_.PrepareRename(log, nextId_, uri, pos);
      fuzz::CheckEnvelope(symbols.prepareRename.response, nextId_++);
      symbols.rename = state_.TextDocumentRename(log, nextId_, uri, pos, symbols.newName);
      fuzz::CheckEnvelope(symbols.rename.response, nextId_++);
      fuzz::CheckSymbols(doc, pos, symbols);
      send(symbols.definition);
      send(symbols.referencesWithDeclaration);
      send(symbols.referencesWithoutDeclaration);
      send(symbols.prepareRename);
      send(symbols.rename);

      // The first rename that does something is the one the user goes on editing after.
      if (!renamed_ && symbols.rename.result) {
        renamed_ = doc.lines.Apply(symbols.rename.result->changes.begin()->second);
      }
    }
  }

  // The text the user continues with, or nullopt when the session ends here.
  std::optional<std::string> SecondText() const {
    switch (plan_.second) {
      case fuzz::SecondText::None:
        return std::nullopt;
      case fuzz::SecondText::Formatted:
        if (formatted_) return formatted_;
        break;
      case fuzz::SecondText::Renamed:
        if (renamed_) return renamed_;
        break;
      case fuzz::SecondText::Edited:
        break;
    }
    return fuzz::EditText(plan_, text_);
  }

 private:
  // Every answer must encode as a message the editor can read.
  template <class Answer>
  static void send(const Answer& answer) {
    Require(!rpc::EncodeMessage(answer).empty(), "answer encodes");
  }

  const fuzz::SessionPlan& plan_;
  server::State state_;
  std::string text_;
  bool stored_ = false;
  int64_t nextId_ = 1;
  std::optional<std::string> formatted_;
  std::optional<std::string> renamed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::SessionPlan plan =
      fuzz::DecodeSession(std::string_view(reinterpret_cast<const char*>(data), size));
  Session session(plan);
  if (plan.opened) session.Store(plan.text, plan.throughOpen);
  session.AskEverything();
  if (const std::optional<std::string> second = session.SecondText()) {
    // The editor sends every change as the whole new text, in valid UTF-8.
    session.Store(fuzz::ValidUtf8(*second), false);
    session.AskEverything();
  }
  return 0;
}
