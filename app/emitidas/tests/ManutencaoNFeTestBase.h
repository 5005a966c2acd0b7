#pragma once
// The issued-documents window reached as the cashier reaches it: F10 (the
// functions panel), F7, on the real main window offscreen with the program's
// window set. The action given runs inside the window, which then closes.
// Every modal window met on the way is answered: the functions panel with
// F7, the information window (its memo noted), the consumer's CPF of an
// NFC-e sale, the pending-keys window (pendencias_ acts on it, then it
// closes); questions are answered OK and noted by the main-window fixture.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QDateEdit>
#include <QTest>
#include <QTimer>

#include "ContextoPrincipal.h"
#include "FInformacaoNF.h"
#include "FItemDialogos.h"
#include "FManutencaoNFe.h"
#include "FNotaFiscalCancelar.h"
#include "FOutrasFuncoes.h"
#include "FPendenciasNFCe.h"
#include "FPrincipal.h"
#include "JanelasFuncoesPrincipal.h"
#include "RespondedorVenda.h"
#include "ServicosFiscais.h"

namespace emitidasteste
{

// A text preview that keeps the lines it is given (one entry per preview shown).
class PreviewGravado : public IFrmPDVPrint
{
  public:
    explicit PreviewGravado(std::vector<QStringList>& previas) : FPrevias(previas) {}
    void SetModelo(int) override {}
    void SetPorta(const QString&) override {}
    void Adicionar(const QString& texto) override { FLinhas << texto; }
    void ShowModal() override { FPrevias.push_back(FLinhas); }

  private:
    std::vector<QStringList>& FPrevias;
    QStringList FLinhas;
};

class TesteManutencao : public janelateste::TesteJanelaPrincipal
{
  protected:
    // After Abrir: the program's window set on the panel, and every modal window answered.
    void InstalarJanelas()
    {
        janela_->JanelasFuncoes = std::make_unique<TJanelasFuncoesPrincipal>(
            janela_->Contexto(), [this] { janela_->AtualizarCaption(); });
        if (!respondedor_)
            ResponderAVenda(QStringLiteral("50,00"));
        respondedor_->outraJanela = [this](QWidget* modal) { Responder(modal); };
    }

    // F10, F7; `acao` runs in the issued-documents window, which then closes.
    // False when the window did not open.
    bool NaJanela(const std::function<void(TFrmManutencaoNFe&)>& acao)
    {
        acao_ = acao;
        aberta_ = false;
        mensagens_.clear();
        informacoes_.clear();
        Tecla(Qt::Key_F10);
        acao_ = {};
        return aberta_;
    }

    // The messages shown, one a line.
    std::string Mensagens() const { return janelateste::Juntar(mensagens_); }

    std::function<void(TFrmManutencaoNFe&)> acao_;
    bool aberta_ = false;
    // The memo of each information window shown.
    std::vector<QString> informacoes_;
    // Modal windows of no other kind, by class (closed at once).
    QStringList outras_;
    // Typed into the cancellation window, then "Enviar Cancelamento".
    QString justificativa_ = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
    // Acts on the pending-keys window once it is on screen.
    std::function<void(TFrmPendenciasNFCe&)> pendencias_;

  private:
    void Responder(QWidget* modal)
    {
        if (janelateste::ResponderCPF(modal))
            return;
        if (auto* painel = qobject_cast<TFrmOutrasFuncoes*>(modal)) {
            QTimer::singleShot(0, painel, [painel] {
                QTest::keyClick(painel, Qt::Key_F7);
                painel->reject();
            });
        } else if (auto* janela = qobject_cast<TFrmManutencaoNFe*>(modal)) {
            aberta_ = true;
            QTimer::singleShot(0, janela, [this, janela] {
                if (acao_)
                    acao_(*janela);
                janela->reject();
            });
        } else if (auto* cancelar = qobject_cast<TFrmNotaFiscalCancelar*>(modal)) {
            QTimer::singleShot(0, cancelar, [this, cancelar] {
                cancelar->memoMotivo->setPlainText(justificativa_);
                cancelar->btnEnviar->click();
            });
        } else if (auto* janela = qobject_cast<TFrmPendenciasNFCe*>(modal)) {
            QTimer::singleShot(0, janela, [this, janela] {
                if (pendencias_)
                    pendencias_(*janela);
                janela->reject();
            });
        } else if (auto* info = qobject_cast<TFrmInformacaoNF*>(modal)) {
            informacoes_.push_back(info->mmInformacao->toPlainText());
            info->reject();
        } else {
            outras_ << QString::fromUtf8(modal->metaObject()->className());
            modal->close();
        }
    }
};

} // namespace emitidasteste
