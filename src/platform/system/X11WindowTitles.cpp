/*
 * Opens its own xcb connection to the configured display, finds the screen's root and gathers the
 * top-level windows. With a running EWMH window manager these are its client list plus the root
 * children that are not frames of those clients; otherwise they are the root's children. It sends
 * every title request before reading any reply, prefers a UTF-8 _NET_WM_NAME over WM_NAME, and
 * drops blank titles. Atoms are looked up without being created, so a missing atom is NONE and the
 * step that needs it is skipped.
 */
#include "platform/system/X11WindowTitles.h"

#include <xcb/xcb.h>
#include <QList>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/system/XcbReply.h"

namespace Lumetra::Platform {

namespace {

// Properties longer than this (in 32-bit units) are read only up to it.
constexpr uint32_t MaxPropertyLength = 0x4000;

// Owning the connection here means every early return from TopLevelWindowTitles disconnects it,
// including a connection that is in an error state.
struct TConnection {
  xcb_connection_t* Connection = nullptr;
  ~TConnection() {
    if (Connection) xcb_disconnect(Connection);
  }
};

// only_if_exists is 1, so an atom that no client has created yet comes back as NONE instead of
// being made here.
xcb_atom_t ExistingAtom(xcb_connection_t* c, const char* name) {
  auto reply = XcbReply(c, xcb_intern_atom_reply,
                        xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
  // delete is 0 and the type is ANY, so the property stays in place and is returned whatever its
  // type. The length cap truncates longer values.
  return xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, MaxPropertyLength);
}

TXcbReply<xcb_get_property_reply_t> PropertyReply(xcb_connection_t* c,
                                                  xcb_get_property_cookie_t cookie) {
  auto reply = XcbReply(c, xcb_get_property_reply, cookie);
  // A property the window does not have comes back with type NONE. Clearing the reply lets callers
  // treat an absent property and a failed request alike.
  if (reply && reply->type == XCB_ATOM_NONE) reply.reset();
  return reply;
}

QList<xcb_window_t> WindowList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
  QList<xcb_window_t> windows;
  if (atom == XCB_ATOM_NONE) return windows;
  auto reply = PropertyReply(c, AskProperty(c, window, atom));
  // Only a 32-bit list of type WINDOW is accepted; anything else gives an empty list.
  if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return windows;
  const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i) windows.append(values[i]);
  return windows;
}

// A window manager announces itself with a check window that names itself.
bool WindowManagerRuns(xcb_connection_t* c, xcb_window_t root, xcb_atom_t check) {
  const QList<xcb_window_t> fromRoot = WindowList(c, root, check);
  // Exactly one window must be named on the root, and that same window must name itself.
  if (fromRoot.size() != 1) return false;
  const QList<xcb_window_t> fromItself = WindowList(c, fromRoot[0], check);
  return fromItself.size() == 1 && fromItself[0] == fromRoot[0];
}

struct TTree {
  xcb_window_t Parent = XCB_WINDOW_NONE;
  QList<xcb_window_t> Children;
};

// A failed round trip, for example for a window that has been destroyed, gives nullopt.
std::optional<TTree> QueryTree(xcb_connection_t* c, xcb_window_t window) {
  auto reply = XcbReply(c, xcb_query_tree_reply, xcb_query_tree(c, window));
  if (!reply) return std::nullopt;
  TTree tree;
  tree.Parent = reply->parent;
  const xcb_window_t* children = xcb_query_tree_children(reply.get());
  for (int i = 0; i < xcb_query_tree_children_length(reply.get()); ++i)
    tree.Children.append(children[i]);
  return tree;
}

// The child of the root that holds `window` (the window itself when it is one).
xcb_window_t TopLevelAncestor(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
  // The depth limit bounds the walk. Reaching it, or losing a window partway, gives NONE.
  for (int depth = 0; depth < 64; ++depth) {
    const std::optional<TTree> tree = QueryTree(c, window);
    // A parent of NONE means the walk reached a root without passing a child of `root`.
    if (!tree || tree->Parent == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
    if (tree->Parent == root) return window;
    window = tree->Parent;
  }
  return XCB_WINDOW_NONE;
}

QString DecodeTitle(const xcb_get_property_reply_t* reply, xcb_atom_t utf8) {
  // Only 8-bit data is treated as text. Other formats give an empty title, which counts as blank.
  if (reply->format != 8) return {};
  const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
  const int length = xcb_get_property_value_length(reply);
  // Text stops at the first NUL, so the bytes "ab\0cd" read as "ab".
  const int end = static_cast<int>(std::find(bytes, bytes + length, '\0') - bytes);
  if (reply->type == utf8) return QString::fromUtf8(bytes, end);
  if (reply->type == XCB_ATOM_STRING) return QString::fromLatin1(bytes, end);
  // A type other than UTF8_STRING or STRING, such as COMPOUND_TEXT, is decoded in the local 8-bit
  // encoding.
  return QString::fromLocal8Bit(bytes, end);
}

}  // namespace

TX11WindowTitles::TX11WindowTitles(QString DisplayName) : FDisplayName(std::move(DisplayName)) {}

QStringList TX11WindowTitles::TopLevelWindowTitles() {
  QStringList titles;
  const QByteArray displayName = FDisplayName.toLocal8Bit();
  int screenNumber = 0;
  TConnection connection;
  connection.Connection =
      xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
  xcb_connection_t* c = connection.Connection;
  if (!c || xcb_connection_has_error(c)) return titles;

  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps the roots iterator to the chosen screen. A number past the last screen leaves rem at 0,
  // and no titles are returned.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem <= 0) return titles;
  const xcb_window_t root = screens.data->root;

  const xcb_atom_t netWmName = ExistingAtom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8String = ExistingAtom(c, "UTF8_STRING");
  const xcb_atom_t clientListAtom = ExistingAtom(c, "_NET_CLIENT_LIST");
  const xcb_atom_t checkAtom = ExistingAtom(c, "_NET_SUPPORTING_WM_CHECK");

  // The root's children come in stacking order, bottom first, and the branch without a window
  // manager keeps that order.
  const std::optional<TTree> rootTree = QueryTree(c, root);
  const QList<xcb_window_t> rootChildren = rootTree ? rootTree->Children : QList<xcb_window_t>();
  QList<xcb_window_t> windows;
  if (checkAtom != XCB_ATOM_NONE && WindowManagerRuns(c, root, checkAtom)) {
    windows = WindowList(c, root, clientListAtom);
    // The frames the manager put around its clients are no windows of their own.
    QSet<xcb_window_t> skip(windows.cbegin(), windows.cend());
    for (xcb_window_t client : std::as_const(windows))
      skip.insert(TopLevelAncestor(c, root, client));
    for (xcb_window_t child : rootChildren) {
      if (!skip.contains(child)) windows.append(child);
    }
  } else {
    windows = rootChildren;
  }

  // Ask for every title at once, then collect the answers in order.
  QList<xcb_get_property_cookie_t> netNames, names;
  // Requests for every window go out before the first reply is read, so the server answers them in
  // one batch instead of in one round trip per request.
  for (xcb_window_t window : std::as_const(windows)) {
    if (netWmName != XCB_ATOM_NONE) netNames.append(AskProperty(c, window, netWmName));
    names.append(AskProperty(c, window, XCB_ATOM_WM_NAME));
  }
  for (int i = 0; i < windows.size(); ++i) {
    // netNames is filled only when the atom exists, so it is indexed only under the same test;
    // otherwise an empty reply stands in.
    auto netName = netWmName != XCB_ATOM_NONE ? PropertyReply(c, netNames[i])
                                              : AdoptXcbReply<xcb_get_property_reply_t>(nullptr);
    auto name = PropertyReply(c, names[i]);
    QString title;
    // A _NET_WM_NAME of any type other than UTF8_STRING is passed over in favour of WM_NAME. A
    // WM_NAME of type UTF8_STRING is still read as UTF-8.
    if (netName && netName->type == utf8String)
      title = DecodeTitle(netName.get(), utf8String);
    else if (name)
      title = DecodeTitle(name.get(), utf8String);
    // Blank includes empty, so windows that have neither property, or only non-8-bit ones, are
    // dropped.
    if (!IsBlankWindowTitle(title)) titles.append(title);
  }
  return titles;
}

}  // namespace Lumetra::Platform
