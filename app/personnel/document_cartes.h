#pragma once
#include "personnel/faces_carte.h"
#include <memory>

class QPainter;
class QPdfWriter;

namespace zolt::cartes {

// A PDF of ID-1 cards being written: each holder adds its recto page then its verso page.
class DocumentCartes {
public:
    explicit DocumentCartes(const QString& chemin);
    ~DocumentCartes();
    DocumentCartes(const DocumentCartes&) = delete;
    DocumentCartes& operator=(const DocumentCartes&) = delete;

    void ajouter(const FaceCarte& face);
    // One card of a custom template: its recto page then its verso page.
    void ajouter(const FaceElements& recto, const FaceElements& verso);
    int cartes() const { return _cartes; }
    // Ends the file; false when it could not be written.
    bool terminer();

private:
    void pageSuivante();
    QString _chemin;
    std::unique_ptr<QPdfWriter> _ecrivain;
    std::unique_ptr<QPainter> _peintre;
    int _cartes = 0;
};

// A holder's photo as an image: the local file the row names, decoded. A file that cannot be
// decoded gives no image (the face then shows the initials) and is logged.
QImage photoLocale(const QVariantMap& titulaire);
}
