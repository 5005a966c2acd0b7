#include "FInutilizar.h"

TFrmInutilizar::TFrmInutilizar(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos)
    : QDialog(pai), FContexto(contexto), FDialogos(std::move(dialogos))
{
}

TFrmInutilizar::~TFrmInutilizar() = default;
