#pragma once
#include "components/elements_carte.h"
#include <QString>
#include <memory>

class QPainter;
class QPdfWriter;

namespace zolt::cartes {

// A PDF of ID-1 pages (85.6 × 53.98 mm, no margin), its page boxes at the card's exact size.
// Each card adds its recto page then its verso page.
class DocumentId1 {
public:
    explicit DocumentId1(const QString& chemin);
    ~DocumentId1();
    DocumentId1(const DocumentId1&) = delete;
    DocumentId1& operator=(const DocumentId1&) = delete;

    // Starts the next page; its painter counts 72 units to the inch from the top left corner.
    QPainter& page();
    // One card drawn from its two element faces.
    void ajouter(const FaceElements& recto, const FaceElements& verso);
    int pages() const { return _pages; }
    // Ends the file; false when it could not be written.
    bool terminer();

private:
    QString _chemin;
    std::unique_ptr<QPdfWriter> _ecrivain;
    std::unique_ptr<QPainter> _peintre;
    int _pages = 0;
};
}
