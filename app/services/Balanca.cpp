/*
 * Drives the scale's readings from a Qt timer and converts its raw answers for Qt callers.
 */
#include "Balanca.h"

TZURoBALTimerQt::TZURoBALTimerQt()
{
    FTimer.setInterval(200);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (FOnTimer)
            FOnTimer();
    });
}

void TZURoBALTimerQt::SetEnabled(bool enabled)
{
    if (enabled)
        FTimer.start();
    else
        FTimer.stop();
}

TZURoBALAdaptador::TZURoBALAdaptador() : FDevice(FBalanca.Device())
{
    FBalanca.SetTimer(std::make_unique<TZURoBALTimerQt>());
}

void TZURoBALAdaptador::SetOnLePeso(std::function<void(double peso, const QByteArray& resposta)> aoLer)
{
    // An empty handler goes on as nullptr; wrapped in the lambda below it would look set, and
    // calling it would throw std::bad_function_call.
    if (!aoLer) {
        FBalanca.SetOnLePeso(nullptr);
        return;
    }
    // The QByteArray copies the bytes, so a handler may keep the answer.
    FBalanca.SetOnLePeso([aoLer = std::move(aoLer)](double peso, const Bytes& resposta) {
        aoLer(peso, QByteArray(resposta.data(), static_cast<qsizetype>(resposta.size())));
    });
}

std::unique_ptr<IZURoBAL> CriarZURoBAL()
{
    return std::make_unique<TZURoBALAdaptador>();
}
