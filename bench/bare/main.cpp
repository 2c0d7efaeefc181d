// A bare Qt WebEngine window: the page given as the first argument, the script named by
// TAVELIN_TEST_PAGE_SCRIPT run as the page is created, as in the program's test build.
#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdlib>

int main(int argc, char** argv) {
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
  view.resize(1280, 800);
  view.show();
  view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  return app.exec();
}
