// The reference for the start-up benchmark: a bare engine window that loads one page from a
// folder and shows the page's title as its caption, with nothing of the runtime host around it.
//   BareWebWindow <page file> <profile folder>
#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: BareWebWindow <page file> <profile folder>\n");
    return 2;
  }
  QWebEngineProfile Profile(QStringLiteral("Default"));
  Profile.setPersistentStoragePath(QString::fromLocal8Bit(argv[2]));
  Profile.setCachePath(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/Cache"));
  QWebEngineView View;
  auto* Page = new QWebEnginePage(&Profile, &View);
  View.setPage(Page);
  QObject::connect(&View, &QWebEngineView::titleChanged, &View, &QWidget::setWindowTitle);
  View.resize(800, 600);
  View.show();
  View.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  return App.exec();
}
