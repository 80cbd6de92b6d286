// Another program on the desktop's clipboard, for tests under a real X
// server:
//   x_clipboard_tool read        prints the clipboard's text and ends
//   x_clipboard_tool hold TEXT   puts TEXT there, says "held" and keeps it
//                                until it is ended
// Exit 1 when the clipboard holds no text.

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "read") == 0) {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return 1;
    std::printf("%s\n", text.toUtf8().constData());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(argv[2]));
    std::printf("held\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
  }
  std::fprintf(stderr, "usage: x_clipboard_tool read | hold TEXT\n");
  return 2;
}
