#pragma once
#include "impression/ecran_recu.h"
#include "impression/entete_recu.h"
#include <QVariantMap>
#include <functional>

namespace zolt {

// What a sector writes for the receipt of one record, from the record and the company header
// read when the screen opened: what the screen shows (its words and lines), the A4, the roll and
// the text to share. Each is built afresh at each call, so a reprint carries its own time.
struct DocumentRecu {
    std::function<ContenuRecu(const QVariantMap&, const EnteteRecu&)> ecran;
    std::function<QByteArray(const QVariantMap&, const EnteteRecu&)> a4;
    std::function<QByteArray(const QVariantMap&, const EnteteRecu&)> rouleau;
    std::function<QString(const QVariantMap&, const EnteteRecu&)> texte;
};

// The receipt screen of one record that a sector prints: the company header is read as it opens,
// and all it shows, prints and shares is the sector's document over that record. It reads no
// table.
class EcranRecuDocument : public EcranRecu {
    Q_OBJECT
public:
    EcranRecuDocument(const QString& nomObjet, QVariantMap enregistrement, const SourceEntete& source, DocumentRecu document,
                      QWidget* parent = nullptr);

    const QVariantMap enregistrement;

    QString textePartage() const;
    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;
    const EnteteRecu& entete() const { return _entete; }

private:
    ContenuRecu contenu() const;

    const EnteteRecu _entete;
    const DocumentRecu _document;
};
}
