#pragma once
#include <QColor>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace zolt {

// How an import ended, as its summary's title and icon say it.
enum class IssueImport { terminee, incomplete, echouee };

// The object names of one import screen's summary.
struct NomsResumeImport {
    QString dialogue, titre, ok;
};

// The summary an import screen shows once its rows are written: the title with its icon ("Import
// terminé", "Import incomplet", "Import échoué"), then the lines the screen adds in order, then
// "OK". Its lines are labels, each named as the screen says.
class ResumeImport {
public:
    ResumeImport(QWidget* ecran, IssueImport issue, const NomsResumeImport& noms);

    // A line led by an icon in its colour; the label is returned for the screen to style.
    QLabel* ligne(const QString& icone, const QColor& couleur, const QString& texte, const QString& nom);
    // A smaller text in a colour, without icon: an error's detail, a hint.
    QLabel* note(const QString& texte, const QColor& couleur, const QString& nom);
    // Opens the summary modal to its window and waits until it is answered; it is deleted later.
    QCoro::Task<> montrer();

    static const QColor vert, orange, rouge;

private:
    QPointer<QDialog> _d;
    QVBoxLayout* _l;
};
}
