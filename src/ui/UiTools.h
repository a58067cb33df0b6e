// Small pieces every window of the desktop program shares: text
// conversion, file-dialog filters, the busy cursor, messages that tests can
// answer, and running long work off the main thread.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace rowspill {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// "desc|pattern|desc|pattern" as Qt writes it: "desc (pattern);;...". A
// description that already names its pattern is kept as it is.
QString QtFileFilter(const std::string& vclFilter);

// Appends ".ext" when the chosen name has no extension (file-dialog
// portals ignore a default suffix).
QString WithDefaultExt(const QString& fileName, const std::string& ext);

// The wait cursor for the life of the object.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Messages of the desktop program. A test may install a handler that
// answers instead of a modal box (kind: "info", "error", "confirm",
// "warning"); it returns the answer of a confirmation.
using TMessageHandler = std::function<bool(const QString& kind, const QString& title, const QString& text)>;
void SetMessageHandler(TMessageHandler handler);
void InfoMessage(QWidget* parent, const QString& text, const QString& title = QString());
void ErrorMessage(QWidget* parent, const QString& text, const QString& title = "Error");
bool ConfirmMessage(QWidget* parent, const QString& text);
// A Yes/No question with the warning icon, for what cannot be undone.
bool WarningConfirm(QWidget* parent, const QString& text);
// For commands whose window comes with a later version.
void ComingSoonMessage(QWidget* parent, const QString& feature);

// Runs `work` on a worker thread and hands its result, or the text of the
// error it raised, to `done` on the main thread, unless `guard` has been
// destroyed by then. The work must not touch widgets.
template <typename T>
struct TWorkResult {
  T Value{};
  bool Failed = false;
  std::string Error;
};

template <typename T>
void RunInBackground(QObject* guard, std::function<T()> work, std::function<void(TWorkResult<T>)> done) {
  auto* watcher = new QFutureWatcher<TWorkResult<T>>();
  QPointer<QObject> alive(guard);
  QObject::connect(watcher, &QFutureWatcher<TWorkResult<T>>::finished, watcher, [watcher, alive, done] {
    TWorkResult<T> r = watcher->result();
    watcher->deleteLater();
    if (alive) done(std::move(r));
  });
  watcher->setFuture(QtConcurrent::run([work]() {
    TWorkResult<T> r;
    try {
      r.Value = work();
    } catch (const std::exception& e) {
      r.Failed = true;
      r.Error = e.what();
    } catch (...) {
      r.Failed = true;
      r.Error = "Unknown error";
    }
    return r;
  }));
}

}  // namespace rowspill
