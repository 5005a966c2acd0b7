#pragma once
// The terminal configuration record and the card payments of the sale in
// progress.
//
// TRConfiguracao gathers every setting the checkout works with: the INI file's
// company, terminal and scale keys, the terminal's CONFIGURACAO row, the till's
// operator and this machine's disk serial. It is filled by
// TContextoPrincipal::GetInformacoes at start-up and after the configuration
// window saves, and is never cleared. Plain record: no operations.
//
// TCartaoPagamento is one card payment of the current sale; CartoesVenda holds
// them in the order they were taken, emptied when the payment window opens and
// when the sale ends.

#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "Money.h"
#include "fisConversaoPagamento.h"

struct TRConfiguracao {
    int Loja = 0;
    int TerminalPDV = 0;
    int Operador = 0;
    QString HDDSerie;
    QString CNPJ;
    QString IE;
    QString IM;
    QString CNAE;
    QString Telefone;
    QString Site;
    QString Email;
    QString OperadorNome;
    QString NomeFantasia;
    QString RazaoSocial;
    QString Endereco;
    QString Complemento; // never loaded: stays empty
    QString Numero;
    QString Bairro;
    int CidadeID = 0;
    QString Cidade;
    int CEP = 0;
    int UFID = 0;
    QString UF;
    int CFOP = 0;
    bool AbrirGaveta = false;
    int RegimeTributario = 0;
    QString ModeloEscPos;
    QString PortaImpressora;
    int ColunasNormal = 0;
    int ColunasCondensado = 0;
    QString NFECertArquivo;
    QString NFECertSenha;
    QString NFECertSerie;
    QString NFEIdToken;
    QString NFETokenCSC;
    int NFEAmbiente = 0;
    int VersaoQRCode = 0;
    QString NFESSLTipo;
    QString NFETSL_TIPO;
    QString TIPO_IMPRESSAO;
    QString RespTec_IDCSRT;
    QString RespTec_CSRT;
    QString RespTec_CNPJ;
    QString RespTec_xContato;
    QString RespTec_email;
    QString RespTec_Fone;
    Money PIS;
    Money COFINS;
    QString BalancaModelo;
    QString BalancaPorta;
    int BalancaTimeOut = 0;
    int BalancaVelocidade = 0;
    QString BalancaMascara;
    QString MFE_Chave;
};

struct TCartaoPagamento {
    int IDVenda = 0;
    int IDCaixa = 0;
    int IDOperador = 0;
    QDateTime Data;
    QTime Hora;
    int IDBandeiraCartao = 0;
    QString BandeiraNome;
    TfisBandeiraCartao BandeiraCartao = TfisBandeiraCartao::bcOutros;
    QString BandeiraCNPJ;
    QString TipoPagto;
    Money ValorTransacao;
    QString Enviado;
    QString Documento_NSU;
    QString CodigoCartao;
    QString Autorizacao;
    QString DebitoCredito; // "DEBITO" or "CREDITO"
    TfisFormaPagamento FormaPagamento = TfisFormaPagamento::fpOutro;
    QString EnviadaServidor;
    QString TEF;
    QString POS;
    QString Conferido;

    // Numbers and amount 0, texts empty, date and time 0 (null), brand
    // bcOutros, payment form fpOutro.
    void LimparCampos();
};

using TCartoesVenda = std::vector<TCartaoPagamento>;

// Empties the list.
void LimparCartoes(TCartoesVenda& cartoes);
// IDBandeiraCartao of the first entry paid with that form; 0 when none.
int BandeiraDaForma(const TCartoesVenda& cartoes, TfisFormaPagamento forma);
