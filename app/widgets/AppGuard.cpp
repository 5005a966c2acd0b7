/*
 * Runs a user action and turns what it throws into a message box, falling back to standard error
 * when the box itself fails.
 */
#include "AppGuard.h"

#include <cstdio>

#include "FPergunta.h"

namespace AppGuard
{

namespace
{

void Mostrar(const QString& mensagem, const QString& titulo) noexcept
{
    try {
        MostrarMensagem(mensagem, titulo);
    } catch (...) {
        // The message box itself failed: the text still must not be lost.
        std::fprintf(stderr, "%s\n", mensagem.toLocal8Bit().constData());
    }
}

} // namespace

QString MensagemDaExcecao(const std::exception& erro)
{
    return QString::fromUtf8(erro.what());
}

bool Executar(const std::function<void()>& acao, const QString& titulo) noexcept
{
    try {
        acao();
        return true;
    } catch (const EAbort&) {
        // No box here, and the caller learns of it only by the false.
        return false;
    } catch (const std::exception& erro) {
        Mostrar(MensagemDaExcecao(erro), titulo);
    } catch (...) {
        // What was thrown has no what() to read, hence the fixed text.
        Mostrar(QStringLiteral("Erro inesperado."), titulo);
    }
    return false;
}

} // namespace AppGuard
