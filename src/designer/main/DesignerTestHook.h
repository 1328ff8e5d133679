// What the designer's desktop tests see of a running designer and how they drive it: a test
// seam, active only when the environment variable LUMETRA_TEST_DESIGNER_HOOK names a folder
// (it is never set outside the tests; nothing a user sets in the program or a page can do turns
// it on or reaches what it changes). From the start, every message box is recorded in
// <folder>/messages.txt as it shows, two lines "message <text>" and "message-title <title>"
// each (written as the escaped text below), and shown as ever. Once the main window is shown, the
// designer keeps <folder>/state.txt (replaced whole at each change, checked every 100 ms) with one
// line for each of:
//   active                    while the main window is the active window
//   focus <name> <class>      the widget that keys typed go to, by its object name (empty
//                             when it has none) and its class
//   pid <process id>          the designer's process
//   style <name>              the look in use
//   environment <name> <value>
//                             the browsers' switches as the designer has them:
//                             WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, then the engine's own
//                             QTWEBENGINE_CHROMIUM_FLAGS (written as the text below)
//   modal                     while a modal box or dialog waits for an answer
//   modal-title <title>       that box's or dialog's window title
//   modal-active              while it is the active window (keys typed reach it)
//   modal-button <name>       each enabled button of it shown, by its object name
//   modal-folder <path>       the folder a file dialog shows, when the modal is one (written
//                             as the text below)
//   popup                     while a menu (or another pop-up) is open
//   menus <titles>            the menu bar's menus, their titles separated by blanks
//   shown <panel name>        each program panel shown
//   panel-place <panel name> <x> <y> <width> <height>
//                             each program panel visible, where it lies on the screen (a
//                             tab not selected lies under the selected one)
//   app <project file path>   each open app, in the order they were opened
//   current <name>            the current app's name (written as the text below), while
//                             there is one
//   preview <title>           the title of the current app's preview page, once it has one
//   preview-state <state>     the data-state of that page's body, once it has one (read
//                             every 20 ms until it has one, and written as soon as read)
//   chat-button <caption>     the caption of the chat panel's Chat button
//   chat-prompt <x> <y>       the middle of the chat's prompt box on the screen, while shown
//   chat-page <text>          the chat page's shown text, once read from the page, on one
//                             line: \, line feed, carriage return and tab written as \\, \n,
//                             \r and \t
//   chat-link <x> <y> <href>  each link of the chat page: its middle on the screen and its
//                             href attribute (written as the text above)
//   chat-prompt-text <text>   the chat's prompt box's text (written as the text above)
//   chat-page-load <how> <t>  how the chat page was last loaded and when (its time origin)
//   chat-page-ready           once the chat page has set itself up (its first request)
//   codegen-button <caption>  the caption of the code generation panel's button; while the
//                             panel shows also codegen-generate, codegen-prompt and
//                             codegen-sample <x> <y> (the button, the prompt box and the Sample
//                             link on the screen), codegen-prompt-text <text>, codegen-lexer
//                             <language> and codegen-editor <text> (the output editor's
//                             colours and text)
//   compiling                 while a compile runs
//   compile-held              while the hook holds the compile (see hold-compile)
//   progress                  while the compile's progress dialog shows
//   progress-active           while that dialog is the active window
//   message <text>            each line of the messages panel (written as the text above)
//   release-server <address>  once release-server has put a server in place
//   tool-button <action> <enabled|disabled> <x> <y> <width> <height>
//                             each button of the main tool bar shown: its action's object
//                             name, whether the action is enabled, its place on the screen
//   options-index <text>      while the current app's Options panel shows: its start page
//   options-icon <text>       field and its icon field (written as the text above)
// and runs the commands written to <folder>/command (removed once read), one a line:
//   show <panel name>   shows the program panel
//   hide <panel name>   closes the program panel as its close button does
//   save                saves every open app
//   close               closes the main window
//   click <name>        clicks the window's button of that object name
//   save-options        saves the program options as Save does while they show
//   hold-compile        the next compile waits at its first step, its window's events
//                       running (as in a slow step), until release-compile
//   release-compile     lets the held compile go on
//   release-server      asks for new releases at the server of <folder>/release-server.txt
//                       instead of the built-in one: its lines are the base address
//                       ("https://127.0.0.1:<port>"; an empty line: no update server), the
//                       download's access value, the file of the certificate authority (PEM)
//                       trusted for it besides the system's and, when there is a fourth, the
//                       longest each release request may take, in milliseconds
// A file of that form named by the variable LUMETRA_TEST_RELEASE_SERVER is put in place as the
// window shows, before the start-up release check is due.
#pragma once

namespace Lumetra::Designer {

class TMainForm;

class TDesignerTestHook {
 public:
  TDesignerTestHook() = delete;

  // Records the message boxes from now on when the variable is set; does nothing otherwise.
  static void WatchMessages();
  // Starts watching `Form` when the variable is set; does nothing otherwise.
  static void Start(TMainForm* Form);
  // Writes the state at once (for instance after an app was opened).
  static void StateChanged();
  static void Stop();
};

}  // namespace Lumetra::Designer
