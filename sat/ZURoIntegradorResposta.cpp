/*
 * Turns an integrator answer into its session number, code and text; each read starts from a
 * cleared object, so nothing of an earlier answer remains.
 */
#include "ZURoIntegradorResposta.h"

#include "fisLeitor.h"

void TIntegradorResposta::Clear()
{
    Identificador = 0;
    Codigo.clear();
    Valor.clear();
}

void TIntegradorResposta::LerResposta(const std::string& XML)
{
    Clear();
    TLeitor leitor;
    leitor.SetArquivo(XML);
    if (leitor.rExtrai(1, "Integrador").empty())
        return;
    // "Valor" occurs in both groups; extracting Identificador first makes this the session number.
    if (!leitor.rExtrai(2, "Identificador").empty())
        Identificador = static_cast<int>(leitor.rCampo(TfisTipoCampo::tcInt, "Valor").AsInteger());
    if (!leitor.rExtrai(2, "IntegradorResposta").empty()) {
        Codigo = leitor.rCampo(TfisTipoCampo::tcStr, "Codigo").AsText();
        Valor = leitor.rCampo(TfisTipoCampo::tcStr, "Valor").AsText();
    }
}
