// A bare Qt WebEngine window: the page given as the first argument, the script named by
// TAVELIN_TEST_PAGE_SCRIPT run as the page is created, as in the program's test build. A document
// file given as the second argument is named to the page (its address in the query's `document`),
// which then reads it and draws its first rows. The window is maximized and shares its OpenGL
// contexts, as the program's.
#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdlib>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  QWebEngineView view;
  if (const char* probe = std::getenv("TAVELIN_TEST_PAGE_SCRIPT"); probe && *probe) {
    QFile file(QString::fromLocal8Bit(probe));
    if (file.open(QIODevice::ReadOnly)) {
      QWebEngineScript script;
      script.setName(QStringLiteral("probe"));
      script.setSourceCode(QString::fromUtf8(file.readAll()));
      script.setInjectionPoint(QWebEngineScript::DocumentCreation);
      script.setWorldId(QWebEngineScript::MainWorld);
      view.page()->scripts().insert(script);
    }
  }
  QUrl page = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
  if (argc > 2) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("document"),
                       QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])).toString(QUrl::FullyEncoded));
    page.setQuery(query);
  }
  view.resize(1280, 800);
  view.showMaximized();
  view.load(page);
  return app.exec();
}
