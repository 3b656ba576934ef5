#pragma once
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include <QDialog>
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// What a sale's receipt screen shows and prints; the documents are built afresh at each print,
// so a reprint carries its own date and time.
struct ContenuRecu {
    QString titre;                                 // of the screen
    QList<QPair<QString, QString>> details;        // label, value
    QString libelleTotal;
    QString total;
    std::function<QByteArray()> a4;
    std::function<QByteArray()> rouleau;
    std::function<QString()> texte;                // the text handed to the share sheet
    QString prefixeTravail;                        // the print job's name, before the time in ms
    QString titreImpression;                       // the print dialog's title in words; empty: "Imprimer le reçu"

    // How the screen presents itself; each receipt keeps its own words.
    QString titreCarte = QStringLiteral("Détail");
    QString nomsValeurs;                           // prefix naming each value label after its label; none when empty
    QString libelleReimprimer = QStringLiteral("Réimprimer");
    QString libelleRouleau = QStringLiteral("Format Thermique (80mm)");
    QString erreurImpression = QStringLiteral("Erreur impression: ");
    // The roll's default width and page height in points, when the print job names its page;
    // the width chosen for rolls, if any, wins over the default.
    std::optional<QSizeF> pageRouleau;
    bool imprimerALOuverture = true;               // false when there is nothing to print
};

// The receipt screen the sectors' sales share: the sale's details, the A4 printed once right
// after the first frame (once the header data is read), a format dialog whose choice sticks,
// a printing flag that refuses a second print while one runs, and the text share. The print
// waits for the screen to be shown, so a receipt built without being shown prints nothing.
class EcranRecu : public QWidget {
    Q_OBJECT
public:
    enum class Format { thermique, a4 };

    // `preparer` reads what the documents need (company, logo) before the automatic print.
    EcranRecu(const QString& nomObjet, std::function<ContenuRecu()> contenu, std::function<QCoro::Task<>()> preparer, QWidget* parent = nullptr);

    Format format() const { return _format; }
    void setFormat(Format f) { _format = f; }
    bool impressionEnCours() const { return _impression; }
    bool impressionsLancees() const { return _lancees; }
    QDialog* dialogueFormat() const { return _dialogue; }

    QCoro::Task<> _imprimer();
    void _showFormatDialog();
    void _partagerTicket();

protected:
    // Shows the details again (after the header data changed).
    void redessiner();
    void showEvent(QShowEvent* e) override;

private:
    void rafraichir();
    void lancerImpressionAuto();
    std::function<ContenuRecu()> _contenu;
    Format _format = Format::thermique;
    bool _impression = false;
    bool _pret = false, _autoFaite = false;
    int _lancees = 0;
    QPointer<QDialog> _dialogue;
    QVBoxLayout* _details = nullptr;
    QLabel* _titre = nullptr;
    QLabel* _titreCarte = nullptr;
    QPushButton* _imprimerBouton = nullptr;
};
}
