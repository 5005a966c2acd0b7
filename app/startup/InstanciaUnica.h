#pragma once
// One running checkout per user and $PDV_ROOT. The first process listens on a
// local socket named after both and answers every request at once; a later
// one finds it, asks it to come to the front, and ends. A first instance that
// does not answer (stopped, or started by a version that does not) is noted:
// the later start then says so on screen (main).

#include <memory>

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLockFile;

class TInstanciaUnica : public QObject
{
    Q_OBJECT
  public:
    explicit TInstanciaUnica(QObject* parent = nullptr);
    ~TInstanciaUnica() override;

    // True for the first instance (which now listens); false when another one
    // runs and was asked to come to the front (Respondeu() says whether it
    // answered within the time given, DefinirPrazo).
    bool Iniciar();

    // After Iniciar returned false: the running instance answered.
    bool Respondeu() const { return FRespondeu; }
    // The running instance's process id, when its lock file names it; 0 otherwise.
    qint64 ProcessoEmExecucao() const { return FProcesso; }

    // How long a later start looks for the running instance and waits for its answer
    // (10 s by default).
    void DefinirPrazo(int milissegundos) { FPrazo = milissegundos; }

    // The socket name for the current user and $PDV_ROOT (the folder resolved, so that
    // every spelling of it names one instance).
    static QString NomeInstancia();

  signals:
    // Another start asked this instance to come to the front.
    void Ativar();

  private:
    std::unique_ptr<QLockFile> FTrava;
    QLocalServer FServidor;
    bool FRespondeu = false;
    qint64 FProcesso = 0;
    int FPrazo = 10000;
};
