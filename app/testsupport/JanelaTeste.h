#pragma once
// Helpers of the window tests: the one QApplication of the test run (offscreen
// platform) and answering a modal window from inside its own event loop.

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace janelateste
{

// Creates the application object on first use (the test executable has no
// main of its own), on the offscreen platform unless another one was chosen.
inline void GarantirAplicacao()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nome[] = "app_tests";
    static char* argv[] = {nome, nullptr};
    // Never destroyed: at process exit Qt's own globals may already be gone.
    new QApplication(argc, argv);
}

// Once the event loop runs (that of the modal window about to open), calls
// `responder` with the active modal window cast to T (nullptr when it is
// another kind).
template <class T> void QuandoAbrir(std::function<void(T*)> responder)
{
    QTimer::singleShot(0, [responder] { responder(qobject_cast<T*>(QApplication::activeModalWidget())); });
}

} // namespace janelateste
