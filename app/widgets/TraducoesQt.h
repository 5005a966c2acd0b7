#pragma once
// Qt's own texts in Brazilian Portuguese: the buttons of the standard dialogs
// ("Cancelar", "Sim", "Não", "Salvar"...), the file and input dialogs and the
// context menus of the edit controls come from Qt's base module, which speaks
// English unless its translation is installed. The translation is Debian's
// (qt6-translations-l10n), read from Qt's translations folder.
//
// Called once at start-up, after the application object exists, on the
// user-interface thread.

class QCoreApplication;

// Installs the Brazilian Portuguese translation of Qt's base module on the
// application; false when its file is missing (the texts stay in English).
bool InstalarTraducoesQt(QCoreApplication& aplicacao);
