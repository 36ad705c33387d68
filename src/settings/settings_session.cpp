/*
 * Keeps a chain of running sessions, innermost first. A session for a file already in the chain
 * holds no file of its own, and only a session that holds a file restores the chain and writes.
 */
#include "settings/settings_session.h"

#include "host/win/names.h"
#include "host/win/profile.h"

namespace settings {
namespace {

// The loads and saves run on the user-interface thread only, as the sessions do.
TSettingsSession* running = nullptr;

}  // namespace

TSettingsSession::TSettingsSession(const std::string& fileName) : outer_(running) {
  if (Running(fileName) != nullptr) return;
  file_ = std::make_unique<win::TIniFile>(fileName);
  running = this;
}

TSettingsSession::~TSettingsSession() {
  if (running != this) return;
  running = outer_;
}

void TSettingsSession::Commit() {
  if (file_ != nullptr) file_->UpdateFile();
}

win::TIniFile* TSettingsSession::Running(const std::string& fileName) {
  // The search runs from the innermost session outward, and file names compare without regard to
  // case.
  for (TSettingsSession* session = running; session != nullptr; session = session->outer_) {
    if (session->file_ != nullptr && win::host::EqualNoCase(session->file_->FileName(), fileName)) {
      return session->file_.get();
    }
  }
  return nullptr;
}

}  // namespace settings
