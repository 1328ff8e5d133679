// A message-dialog service for tests: in place for its lifetime, it records every message box
// instead of showing it and answers as the test says.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/dialogs/MessageDialogs.h"

namespace Lumetra::Tests {

// Records every message box and answers each with `Answer`; `OnShow` stands for the time the
// modal box is open (a page or a timer may act meanwhile).
class TRecordingMessageDialogs : public Platform::IMessageDialogs {
 public:
  struct TShown {
    QString Text;
    QString Caption;
    Platform::TMessageKind Kind;
    Platform::TMessageButtons Buttons;
  };

  TRecordingMessageDialogs() { Platform::SetMessageDialogs(this); }
  ~TRecordingMessageDialogs() override {
    if (&Platform::MessageDialogs() == this) Platform::SetMessageDialogs(nullptr);
  }
  TRecordingMessageDialogs(const TRecordingMessageDialogs&) = delete;
  TRecordingMessageDialogs& operator=(const TRecordingMessageDialogs&) = delete;

  std::vector<TShown> Shown;
  Platform::TMessageButton Answer = Platform::TMessageButton::Ok;
  std::function<void()> OnShow;

  // The texts of the boxes shown, first to last.
  QStringList Texts() const {
    QStringList texts;
    for (const TShown& shown : Shown) texts << shown.Text;
    return texts;
  }

  Platform::TMessageButton ShowMessage(const QString& Text, const QString& Caption,
                                       Platform::TMessageKind Kind,
                                       Platform::TMessageButtons Buttons) override {
    Shown.push_back({Text, Caption, Kind, Buttons});
    if (OnShow) OnShow();
    return Answer;
  }
};

}  // namespace Lumetra::Tests
