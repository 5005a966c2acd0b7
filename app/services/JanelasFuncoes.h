#pragma once
// The windows of other subsystems that the functions panel opens: the issued
// fiscal documents (TFrmManutencaoNFe, F7), the configuration window
// (TFrmConfigurar, F8, after the seller password) and the scale set-up
// (TFrmConfigurarBalanca, F9). Each is created for one use, shown modally
// and freed.
//
// The issues that build those windows implement IJanelasFuncoes; until then
// TJanelasFuncoesNaoImplementadas stands in and opens nothing. The program's
// entry (main.cpp) chooses the implementation.

#include <functional>
#include <memory>

class QWidget;

class IJanelasFuncoes
{
  public:
    virtual ~IJanelasFuncoes() = default;
    // "Vendas Emitidas": the issued-documents window.
    virtual void ManutencaoNFe(QWidget* pai) = 0;
    // "Configuração do Sistema": the terminal configuration editor; it reloads
    // the configuration into the running checkout when it saves.
    virtual void Configurar(QWidget* pai) = 0;
    // "Configuração de Balança": the scale set-up window.
    virtual void ConfigurarBalanca(QWidget* pai) = 0;
};

class TJanelasFuncoesNaoImplementadas : public IJanelasFuncoes
{
  public:
    void ManutencaoNFe(QWidget*) override {}
    void Configurar(QWidget*) override {}
    void ConfigurarBalanca(QWidget*) override {}
};
