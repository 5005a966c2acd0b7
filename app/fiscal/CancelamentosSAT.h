#pragma once
// The cancellations sent to this terminal's SAT (or MF-e integrator) whose
// answer is not recorded yet (SAT_CANCELAMENTOS of the terminal database, one
// row per sale): "Cancelar Venda" writes the sale, its key and the device
// session the command goes under before the device is called, and removes the
// row once the answer is recorded (the sale cancelled, or the device's
// refusal). A row left behind (the process died, every reply was lost) is
// settled by asking the device that session, which stays the cancellation's
// own whatever the device did since (a later sale's issue replaces only its
// last session): at the next start (AcertarCancelamentosSAT) and at the next
// "Cancelar Venda" of the sale, before anything is sent.
//
// Writes commit on their own. Database errors raise EBancoDados. User-interface
// thread only.

#include <cstdint>
#include <vector>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "ZURoSAT.h"

class TContextoPrincipal;

// The SAT's reply of a cancellation issued.
inline constexpr int kCancelamentoSAT = 7000;

// While it lives, the SAT component's sessions are drawn from the terminal's
// SAT sequence (as a sale's are); the earlier event is given back at its end.
class TSessoesSATDoTerminal
{
  public:
    TSessoesSATDoTerminal(TZURoSAT& sat, TContextoPrincipal& contexto);
    ~TSessoesSATDoTerminal();
    TSessoesSATDoTerminal(const TSessoesSATDoTerminal&) = delete;
    TSessoesSATDoTerminal& operator=(const TSessoesSATDoTerminal&) = delete;

  private:
    TZURoSAT& FSAT;
    TZURoSAT::TEventoSessao FAntes;
};

struct TCancelamentoEnviadoSAT {
    int Venda = 0;
    QString Chave; // the sale's CF-e key
    int Sessao = 0;
};

void GravarSessaoCancelamentoSAT(QSqlDatabase terminal, int venda, const QString& chave, int sessao,
                                 const QDateTime& agora);
void RetirarSessaoCancelamentoSAT(QSqlDatabase terminal, int venda);
// Those of one sale (0: every sale), oldest first.
std::vector<TCancelamentoEnviadoSAT> SessoesCancelamentoSAT(QSqlDatabase terminal, int venda = 0);

enum class TSessaoCancelamentoSAT : std::uint8_t {
    Cancelada,  // this sale's cancellation: the component holds it in CFeCanc (saved as it saves any)
    NaoFeita,   // the session's refusal, or a session the device never ran
    SemResposta // no answer, or one that does not settle it
};

// The device asked what it did under the cancellation's session (a session of
// the terminal's SAT sequence for the query itself).
TSessaoCancelamentoSAT ConsultarSessaoCancelamentoSAT(TZURoSAT& sat, TContextoPrincipal& contexto,
                                                      const TCancelamentoEnviadoSAT& enviado);

// The start-up's settling of every row left for this terminal's sales (another
// till's are its own SAT's to settle): a sale cancelled already drops
// its row; a cancellation the device made is recorded as "Cancelar Venda"
// records it (RegistrarCancelamentoVenda) and the row dropped; one the device
// never made drops the row; one the device does not answer about stays. What
// the cashier must be told, one text each; nothing (and no device asked) when
// no row waits. Raises what the SAT's set-up raises.
QStringList AcertarCancelamentosSAT(TContextoPrincipal& contexto);
