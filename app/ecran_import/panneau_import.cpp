/*
 * Shows an import's preview page by page, its progress, and the buttons to choose a file, save a
 * template and start the import. The constructor builds the widgets once; afterwards charger and
 * the page buttons change the state and call afficher, which derives visibility, texts and the
 * visible page from it. List entries are made in slices by remplirApercu, through the callback the
 * import screen supplies. Progress reports take a shorter path that leaves the list alone.
 */
#include "ecran_import/panneau_import.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include <QCborMap>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
const QColor bleuFonce(0x00, 0x20, 0x60);
const QColor gris(0x75, 0x75, 0x75);

// How many preview entries are made at each turn of the event loop.
constexpr int entreesParTour = 400;

// One preview entry on two lines: the row's number in a dark-blue disc, the name, then its
// figures.
class DelegueDeuxLignes : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {200, option.fontMetrics.height() * 2 + 22};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        // Brings in the font, palette and state that belong to this index; the option received
        // holds only the view's general values.
        initStyleOption(&o, index);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The base class's paint is not called, so the selection has to be drawn here, before the
        // text that goes over it.
        if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight().color().lighter(185));
        p->setPen(o.palette.mid().color());
        // Starts at 60, about where the text begins (14 + 34 + 14), so the separator does not run
        // under the disc.
        p->drawLine(o.rect.bottomLeft() + QPoint(60, 0), o.rect.bottomRight());
        const int diametre = 34;
        const QRect disque(o.rect.left() + 14, o.rect.center().y() - diametre / 2, diametre, diametre);
        p->setPen(Qt::NoPen);
        p->setBrush(bleuFonce);
        p->drawEllipse(disque);
        QFont petite = o.font;
        petite.setPointSizeF(petite.pointSizeF() * 0.8);
        petite.setBold(true);
        p->setFont(petite);
        p->setPen(Qt::white);
        p->drawText(disque, Qt::AlignCenter, index.data(PanneauImport::roleNumero).toString());
        const int gauche = disque.right() + 14;
        const int largeur = o.rect.right() - 10 - gauche;
        const int hauteur = o.fontMetrics.height();
        QFont titre = o.font;
        titre.setBold(true);
        p->setFont(titre);
        p->setPen(o.palette.text().color());
        const QRect zoneTitre(gauche, o.rect.top() + 8, largeur, hauteur + 2);
        // Elided with the bold font's own metrics: bold text is wider, and measuring with the
        // normal font could let the title overrun its zone.
        p->drawText(zoneTitre, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titre).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, largeur));
        p->setFont(o.font);
        p->setPen(gris);
        const QRect zoneSous(gauche, zoneTitre.bottom() + 2, largeur, hauteur + 2);
        p->drawText(zoneSous, Qt::AlignLeft | Qt::AlignVCenter,
                    o.fontMetrics.elidedText(index.data(PanneauImport::roleSousTitre).toString(), Qt::ElideRight, largeur));
        p->restore();
    }
};
}

// Fills the rows from debut up to, but not including, fin, then yields to the event loop between
// slices so that a long page does not freeze the window. For 0 to 1000 the slices are 0–399,
// 400–799 and 800–999. The index given to the callback counts from the start of the import, not of
// the page.
void remplirApercu(QPointer<QListWidget> liste, int debut, int fin, EntreeApercu entree)
{
    if (!liste) return;
    const int bout = std::min(fin, debut + entreesParTour);
    // Creating an item with the list as parent appends it and gives the list its ownership.
    for (int i = debut; i < bout; ++i) entree(*new QListWidgetItem(liste), i);
    // The list is the timer's context object, so a pending slice is dropped if the list is
    // destroyed first.
    if (bout < fin) QTimer::singleShot(0, liste, [liste, bout, fin, entree = std::move(entree)]() mutable { remplirApercu(liste, bout, fin, std::move(entree)); });
}

PanneauImport::PanneauImport(NomsPanneauImport noms, TextesPanneauImport textes, EntreeApercu entree, QWidget* parent)
    : QWidget(parent), _textes(std::move(textes)), _entree(std::move(entree))
{
    auto* corps = new QVBoxLayout(this);
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(10);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(12);
    _modele = bouton(QStringLiteral("Modèle"), this, noms.modele);
    poserIcone(_modele, QStringLiteral("download"), bleuFonce);
    _modele->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-radius:6px;padding:8px;color:#002060;font-weight:bold;"
                                          "background:transparent;}"));
    _choisir = bouton(QStringLiteral("Choisir un fichier"), this, noms.choisir);
    poserIcone(_choisir, QStringLiteral("upload_file"), Qt::white);
    _choisir->setStyleSheet(styleBoutonPrincipal() + QStringLiteral("QPushButton{border-radius:6px;padding:8px;}"));
    boutons->addWidget(_modele, 1);
    boutons->addWidget(_choisir, 1);
    corps->addLayout(boutons);

    _fichier = new QLabel(this);
    _fichier->setObjectName(noms.fichier);
    _fichier->setWordWrap(true);
    QFont ff = _fichier->font();
    ff.setBold(true);
    ff.setPointSizeF(ff.pointSizeF() * 0.9);
    _fichier->setFont(ff);
    corps->addWidget(_fichier);

    _zoneProgres = new QWidget(this);
    auto* lp = new QVBoxLayout(_zoneProgres);
    lp->setContentsMargins(0, 0, 0, 0);
    _progres = new QProgressBar(_zoneProgres);
    _progres->setObjectName(QStringLiteral("progresImport"));
    _progres->setAccessibleName(QStringLiteral("Progression de l'import"));
    // The figures are in the label below the bar.
    _progres->setTextVisible(false);
    _progres->setFixedHeight(8);
    _texteProgres = new QLabel(_zoneProgres);
    _texteProgres->setObjectName(QStringLiteral("texteProgres"));
    lp->addWidget(_progres);
    lp->addWidget(_texteProgres);
    corps->addWidget(_zoneProgres);

    _vide = new QLabel(_textes.vide, this);
    _vide->setObjectName(noms.vide);
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setWordWrap(true);
    QPalette pv = _vide->palette();
    pv.setColor(QPalette::WindowText, gris);
    _vide->setPalette(pv);
    corps->addWidget(_vide, 1);

    _apercu = new QListWidget(this);
    _apercu->setObjectName(noms.apercu);
    _apercu->setAccessibleName(_textes.nomApercu);
    _apercu->setFrameShape(QFrame::NoFrame);
    corps->addWidget(_apercu, 1);

    _pager = new QWidget(this);
    auto* lpg = new QHBoxLayout(_pager);
    lpg->setContentsMargins(0, 0, 0, 0);
    _precedente = boutonIcone(QStringLiteral("chevron_left"), QStringLiteral("Page précédente"), _pager, QStringLiteral("pagePrecedente"));
    _numeroPage = new QLabel(_pager);
    _numeroPage->setObjectName(QStringLiteral("numeroPage"));
    _suivante = boutonIcone(QStringLiteral("chevron_right"), QStringLiteral("Page suivante"), _pager, QStringLiteral("pageSuivante"));
    lpg->addStretch(1);
    lpg->addWidget(_precedente);
    lpg->addWidget(_numeroPage);
    lpg->addWidget(_suivante);
    lpg->addStretch(1);
    corps->addWidget(_pager);
    connect(_precedente, &QToolButton::clicked, this, [this] {
        // Both page handlers check the bound themselves and redraw through afficher, which also
        // refreshes the buttons' enabled state.
        if (_page > 0) --_page;
        afficher();
    });
    connect(_suivante, &QToolButton::clicked, this, [this] {
        if (_page + 1 < nombrePages()) ++_page;
        afficher();
    });

    _importer = bouton(QString(), this, noms.importer);
    poserIcone(_importer, QStringLiteral("check"), Qt::white);
    _importer->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;font-weight:bold;border-radius:6px;padding:10px;}"));
    corps->addWidget(_importer);

    // Comes last because it touches nearly all the widgets made above; it gives the empty panel
    // its first look.
    afficher();
}

void PanneauImport::entreesSurDeuxLignes()
{
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted with it.
    _apercu->setItemDelegate(new DelegueDeuxLignes(_apercu));
    // Holds because sizeHint depends on the font alone; the view can then measure one row instead
    // of each.
    _apercu->setUniformItemSizes(true);
}

void PanneauImport::charger(const QString& nomFichier, int nombre)
{
    _nomFichier = nomFichier;
    _nombre = nombre;
    // The page reached in the previous file may not exist in the new one.
    _page = 0;
    afficher();
}

// Redraws the whole panel from the count, the page and the running flag. It clears and refills the
// list, so scrolling and selection are lost; progression avoids it for that reason.
void PanneauImport::afficher()
{
    const bool charge = _nombre > 0;
    _choisir->setEnabled(!_enCours);
    _fichier->setVisible(charge);
    _fichier->setText(QStringLiteral("Fichier : ") + _nomFichier + QStringLiteral(" — ") + QString::number(_nombre) + QLatin1Char(' ') + _textes.unite +
                      QStringLiteral(" détecté(s)"));

    _zoneProgres->setVisible(_enCours);
    afficherProgres();

    _vide->setVisible(!charge);
    _apercu->setVisible(charge);
    _apercu->clear();
    // With 50 lines per page and 120 rows, page index 2 covers 100 to 119: the minimum cuts the
    // last page at the row count. The callback goes by value, so the panel keeps its own for the
    // next page.
    if (charge) remplirApercu(_apercu, _page * lignesParPage, std::min(_nombre, (_page + 1) * lignesParPage), _entree);
    const int pages = nombrePages();
    _pager->setVisible(charge && pages > 1);
    _precedente->setEnabled(_page > 0);
    _suivante->setEnabled(_page + 1 < pages);
    _numeroPage->setText(QStringLiteral("Page ") + QString::number(_page + 1) + QStringLiteral(" / ") + QString::number(pages));

    // Hidden during an import, so a second one cannot be started from this button.
    _importer->setVisible(charge && !_enCours);
    _importer->setText(QStringLiteral("Importer ") + QString::number(_nombre) + QLatin1Char(' ') + _textes.unite);
    _importer->setAccessibleName(_importer->text());
}

void PanneauImport::afficherProgres()
{
    // The text first: whoever watches the bar move reads the figures it shows.
    _texteProgres->setText(QStringLiteral("Import en cours… ") + QString::number(_fait) + QStringLiteral(" / ") + QString::number(_total));
    if (_total > 0) {
        _progres->setRange(0, _total);
        _progres->setValue(_fait);
    } else {
        _progres->setRange(0, 0);   // a moving bar until the first report
    }
}

// The caller passes running totals, not increments: 300 then 600 of 1000 moves the bar to 600.
void PanneauImport::progression(int fait, int total)
{
    // A report comes every few hundred rows: only the bar and its text change.
    _fait = fait;
    _total = total;
    afficherProgres();
}

void PanneauImport::dire(const QString& texte, const QColor& fond) { BarreMessage::afficher(this, texte, fond); }

// Builds the workbook, asks where to put it, then writes it. Building first means that a failure
// there is told before the user has picked a place. A cancelled or refused dialog ends quietly;
// other failures raised as std::exception end in the red message.
void PanneauImport::enregistrerModele(const SpreadsheetReader::Table& lignes, const QString& feuille, const QString& nomFichier)
{
    try {
        const QByteArray octets = SpreadsheetReader::buildXlsxBytes(lignes, feuille);
        const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("enregistrer"),
                                                              QCborMap{{QStringLiteral("titre"), QStringLiteral("Enregistrer le modèle")},
                                                                       {QStringLiteral("nom"), nomFichier},
                                                                       {QStringLiteral("filtre"), QStringLiteral("Excel (*.xlsx)")}});
        if (!choix.ok) return;
        QString chemin = choix.valeur.toString();
        if (chemin.isEmpty()) return;
        // Tested on a lower-cased copy, so "Modele.XLSX" is kept as typed while "modele" becomes
        // "modele.xlsx".
        if (!chemin.toLower().endsWith(QLatin1String(".xlsx"))) chemin += QStringLiteral(".xlsx");
        QSaveFile f(chemin);
        // The order matters: QSaveFile writes to a temporary file and replaces the target only at
        // commit, so a failed or short write leaves an existing file as it was. toStdString gives
        // UTF-8, which the handler below decodes the same way, keeping accents intact.
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) throw std::runtime_error(f.errorString().toStdString());
        dire(QStringLiteral("Modèle enregistré : ") + chemin, BarreMessage::vert());
    } catch (const std::exception& e) {
        dire(QStringLiteral("Erreur modèle : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}
}
