/*
 * Lets this start of the program go on only when Iniciar() succeeds. Otherwise it returns false,
 * with just a line on stderr when Respondeu() is true, and with an explanatory message shown as
 * well when it is not.
 */
#include "SegundoInicio.h"

#include <cstdio>

#include <QString>

#include "FPergunta.h"
#include "InstanciaUnica.h"

bool IniciarComoInstanciaUnica(TInstanciaUnica& instancia)
{
    if (instancia.Iniciar())
        return true;
    std::fprintf(stderr, "LOJACAIXA: o caixa já está em execução.\n");
    if (instancia.Respondeu())
        return false;
    // A process number not above 0 counts as unknown: the message then names no process and shows
    // "kill -KILL PID". With 4321 it shows " (processo 4321)" and "kill -KILL 4321".
    const QString processo = instancia.ProcessoEmExecucao() > 0
                                 ? QStringLiteral(" (processo %1)").arg(instancia.ProcessoEmExecucao())
                                 : QString();
    const QString kill = instancia.ProcessoEmExecucao() > 0
                             ? QStringLiteral("kill -KILL %1").arg(instancia.ProcessoEmExecucao())
                             : QStringLiteral("kill -KILL PID");
    const QString mensagem =
        QStringLiteral("O caixa já está em execução%1, mas não respondeu ao pedido de vir para a frente, e "
                       "esta nova abertura termina aqui. Ele pode estar abrindo o banco de dados ou ocupado: "
                       "aguarde a janela dele. Se ela não aparecer nem mostrar mensagem, encerre-o (%2) e "
                       "abra o caixa de novo.")
            .arg(processo, kill);
    std::fprintf(stderr, "LOJACAIXA: %s\n", qPrintable(mensagem));
    MostrarMensagem(mensagem);
    return false;
}
