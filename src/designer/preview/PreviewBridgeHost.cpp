/*
 * Answers the preview bridge's window reads from the top-level window of the anchor widget, looked
 * up again at each call. Once the anchor is deleted, every read returns an empty title, no flags,
 * no state or an empty rectangle. Arguments returns the designer process's own command line.
 */
#include "designer/preview/PreviewBridgeHost.h"

#include <QCoreApplication>

namespace Lumetra::Designer {

QWidget* TPreviewBridgeHost::HostWindow() const { return FAnchor ? FAnchor->window() : nullptr; }

QString TPreviewBridgeHost::Caption() const {
  const QWidget* window = HostWindow();
  return window ? window->windowTitle() : QString();
}

bool TPreviewBridgeHost::StaysOnTop() const {
  const QWidget* window = HostWindow();
  return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

Qt::WindowStates TPreviewBridgeHost::WindowState() const {
  const QWidget* window = HostWindow();
  return window ? window->windowState() : Qt::WindowNoState;
}

QRect TPreviewBridgeHost::WindowRect() const {
  const QWidget* window = HostWindow();
  return window ? window->frameGeometry() : QRect();
}

QStringList TPreviewBridgeHost::Arguments() const { return QCoreApplication::arguments(); }

}  // namespace Lumetra::Designer
