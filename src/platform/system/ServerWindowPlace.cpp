/*
 * Asks the X server directly, over the toolkit's own xcb connection, for a window's current place
 * and for its maximized and full-screen states. Connection gives null unless the application runs
 * on X11 and the window already has a native handle, so both public calls fail early in that case.
 * ServerWindowGeometry reads the window's size, translates its origin to root coordinates and
 * scales both by the device pixel ratio. DropServerExpandedStates rewrites _NET_WM_STATE without
 * the three expanded atoms and also asks the window manager to remove them.
 */
#include "platform/system/ServerWindowPlace.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/system/XcbReply.h"

namespace Lumetra::Platform {

namespace {

xcb_connection_t* Connection(const QWindow& Window) {
  // qGuiApp is null before the application object exists, and the X11 native interface is null on
  // other platforms.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 && Window.handle() ? x11->connection() : nullptr;
}

// only_if_exists is 0, so a missing atom is created. NONE comes back only when the round trip
// fails.
xcb_atom_t Atom(xcb_connection_t* c, const char* Name) {
  auto reply = XcbReply(c, xcb_intern_atom_reply,
                        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(Name)), Name));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t Window) {
  auto geometry = XcbReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, Window));
  return geometry ? geometry->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

}  // namespace

std::optional<QRect> ServerWindowGeometry(const QWindow& Window) {
  xcb_connection_t* c = Connection(Window);
  if (!c) return std::nullopt;
  const auto window = static_cast<xcb_window_t>(Window.winId());
  auto geometry = XcbReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, window));
  if (!geometry) return std::nullopt;
  // Translating the window's (0,0) into root coordinates gives the client area's screen origin,
  // even while a manager's frame surrounds the window.
  auto origin = XcbReply(c, xcb_translate_coordinates_reply,
                         xcb_translate_coordinates(c, window, geometry->root, 0, 0));
  if (!origin) return std::nullopt;
  // The server counts in device pixels; the toolkit's rectangles are in its own.
  const qreal ratio = Window.devicePixelRatio();
  // For example, at ratio 2 an origin of 301,100 and a size of 800x600 give QRect(151, 50, 400,
  // 300), because qRound rounds 150.5 up.
  return QRect(qRound(origin->dst_x / ratio), qRound(origin->dst_y / ratio),
               qRound(geometry->width / ratio), qRound(geometry->height / ratio));
}

bool DropServerExpandedStates(const QWindow& Window) {
  xcb_connection_t* c = Connection(Window);
  if (!c) return false;
  const auto window = static_cast<xcb_window_t>(Window.winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t expanded[] = {Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                 Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                                 Atom(c, "_NET_WM_STATE_FULLSCREEN")};
  if (state == XCB_ATOM_NONE) return false;
  auto reply = XcbReply(c, xcb_get_property_reply,
                        xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  QList<xcb_atom_t> kept;
  for (int i = 0; i < count; ++i) {
    if (std::find(std::begin(expanded), std::end(expanded), atoms[i]) == std::end(expanded))
      kept.append(atoms[i]);
  }
  // When nothing was removed, the window holds no expanded state: no request goes out and the
  // caller gets false.
  if (kept.size() == count) return false;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(kept.size()), kept.constData());
  // The request to a managed window's manager: remove (0) two states at a time, from a normal
  // application (source 1).
  const xcb_window_t root = RootOf(c, window);
  // Each _NET_WM_STATE message carries at most two atoms. The two maximize states share one
  // message, and full screen goes alone with 0 in the second slot.
  for (const auto& pair : {std::pair{expanded[0], expanded[1]}, std::pair{expanded[2], 0u}}) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    event.data.data32[0] = 0;
    event.data.data32[1] = pair.first;
    event.data.data32[2] = pair.second;
    event.data.data32[3] = 1;
    // The message is sent to the root with the substructure masks, so the window manager that
    // redirects the root receives it. Propagation is off.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }
  // Flushing makes the property change and both messages leave now instead of with the toolkit's
  // next flush.
  xcb_flush(c);
  return true;
}

}  // namespace Lumetra::Platform
