#pragma once
// One running checkout per user and $PDV_ROOT. The first process listens on a
// local socket named after both; a later one finds it, asks it to come to the
// front, and ends.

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
    // runs and was asked to come to the front.
    bool Iniciar();

    // The socket name for the current user and $PDV_ROOT.
    static QString NomeInstancia();

  signals:
    // Another start asked this instance to come to the front.
    void Ativar();

  private:
    std::unique_ptr<QLockFile> FTrava;
    QLocalServer FServidor;
};
