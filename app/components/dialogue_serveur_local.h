#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace zolt {

// The dialog of a client device that asks for the shop's serving device: its address, kept as
// typed (the requests append their paths to it), and the shop's key. "Enregistrer" with an empty
// address says "Veuillez entrer une URL valide" and stays open; otherwise the address is stored
// in the preference `server_url`, `enregistre` gets it with the key typed (empty when none; the
// caller keeps it) and the dialog closes. Modal; a click beside it does not close it.
QDialog* ouvrirDialogueServeurLocal(QWidget* parent, const QString& nomObjet, const QString& cleActuelle,
                                    std::function<void(const QString& adresse, const QString& cle)> enregistre);
}
