#pragma once
#include "components/document_id1.h"
#include "cartes/faces_carte.h"

namespace zolt::cartes {

// A PDF of the cards of preset models or of custom templates: each holder adds its recto page
// then its verso page.
class DocumentCartes {
public:
    explicit DocumentCartes(const QString& chemin) : _document(chemin) {}

    void ajouter(const FaceCarte& face);
    void ajouter(const FaceElements& recto, const FaceElements& verso)
    {
        _document.ajouter(recto, verso);
        ++_cartes;
    }
    int cartes() const { return _cartes; }
    bool terminer() { return _document.terminer(); }

private:
    DocumentId1 _document;
    int _cartes = 0;
};

// A holder's photo as an image: the local file the row names, decoded. A file that cannot be
// decoded gives no image (the face then shows the initials) and is logged.
QImage photoLocale(const QVariantMap& titulaire);
}
