/*
 * Binds one record, its company header and the sector's document functions to a receipt screen.
 * The content lambda hands the screen its words and the A4, roll and text producers, which run
 * when called.
 */
#include "impression/ecran_recu_document.h"

namespace zolt {

EcranRecuDocument::EcranRecuDocument(const QString& nomObjet, QVariantMap e, const SourceEntete& source, DocumentRecu document, QWidget* parent)
    : EcranRecu(nomObjet, [this] { return contenu(); }, nullptr, parent), enregistrement(std::move(e)), _entete(EnteteRecu::lire(source)),
      _document(std::move(document))
{
    // Drawn here because contenu() reads members that are initialised after the base class.
    redessiner();
}

ContenuRecu EcranRecuDocument::contenu() const
{
    ContenuRecu c = _document.ecran(enregistrement, _entete);
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartage(); };
    return c;
}

QString EcranRecuDocument::textePartage() const { return _document.texte(enregistrement, _entete); }

QByteArray EcranRecuDocument::_createPdfA4() const { return _document.a4(enregistrement, _entete); }

QByteArray EcranRecuDocument::_createPdfThermique() const { return _document.rouleau(enregistrement, _entete); }
}
