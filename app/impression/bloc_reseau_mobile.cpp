/*
 * Chooses the network printer that receives A4-type documents and sends it test pages. The block
 * opens the search dialog, which scans the network or queries a typed address and ends with one
 * chosen printer; the block remembers that printer only when it takes PDF directly, then tests it
 * in either case. The remembered identifier lives in ImprimantesChoisies, whose change signal
 * redraws the block. Both classes change their fields first and then call redessiner, which
 * derives the widgets' state from them. The coroutines check a QPointer after a wait before
 * touching the widget, because it may be gone by then.
 */
#include "impression/bloc_reseau_mobile.h"
#include "components/icone.h"
#include "impression/test_document.h"
#include "impression/ui_impression.h"
#include "impression/imprimantes_choisies.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// ---- Search dialog ----------------------------------------------------------------------------

RechercheReseauDialog::RechercheReseauDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RechercheReseau"));
    setWindowTitle(QStringLiteral("Imprimantes sur le réseau"));
    setMinimumWidth(460);
    auto* l = new QVBoxLayout(this);
    auto* titre = etiquette(QStringLiteral("Imprimantes sur le réseau"), this, QStringLiteral("titreRecherche"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    _indice = etiquette(QString(), this, QStringLiteral("indiceRecherche"), true);
    l->addWidget(_indice);
    _barre = new QProgressBar(this);
    _barre->setObjectName(QStringLiteral("progresRecherche"));
    _barre->setAccessibleName(QStringLiteral("Progression de la recherche"));
    _barre->setTextVisible(false);
    l->addWidget(_barre);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeImprimantes"));
    _liste->setAccessibleName(QStringLiteral("Imprimantes trouvées"));
    _liste->setWordWrap(true);
    l->addWidget(_liste, 1);
    // A row number serves directly as an index into _trouvees, because redessiner fills the list
    // from it in the same order. Sorting the list widget would break that link and choose the
    // wrong printer.
    connect(_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int i = _liste->row(item);
        if (i >= 0 && i < _trouvees.size()) choisir(_trouvees[i]);
    });

    auto* saisie = new QHBoxLayout;
    auto* legende = new QLabel(QStringLiteral("Ou son adresse IP"), this);
    _adresse = new QLineEdit(this);
    _adresse->setObjectName(QStringLiteral("champAdresse"));
    _adresse->setAccessibleName(QStringLiteral("Ou son adresse IP"));
    _adresse->setPlaceholderText(QStringLiteral("192.168.1.20"));
    // The hint only suggests a suitable on-screen keyboard; other characters can still be entered,
    // so valider checks the text itself.
    _adresse->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    legende->setBuddy(_adresse);
    _ok = bouton(QStringLiteral("OK"), this, QStringLiteral("boutonOk"));
    saisie->addWidget(legende);
    saisie->addWidget(_adresse, 1);
    saisie->addWidget(_ok);
    l->addLayout(saisie);
    _erreurAdresse = etiquette(QString(), this, QStringLiteral("erreurAdresse"));
    QPalette rouge = _erreurAdresse->palette();
    rouge.setColor(QPalette::WindowText, couleurs::rouge700);
    _erreurAdresse->setPalette(rouge);
    _erreurAdresse->hide();
    l->addWidget(_erreurAdresse);
    connect(_ok, &QPushButton::clicked, this, [this] { valider(); });
    connect(_adresse, &QLineEdit::returnPressed, this, [this] { valider(); });

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _encore = bouton(QStringLiteral("Rechercher encore"), this, QStringLiteral("boutonRechercherEncore"));
    auto* fermer = bouton(QStringLiteral("Fermer"), this, QStringLiteral("boutonFermer"));
    actions->addWidget(_encore);
    actions->addWidget(fermer);
    l->addLayout(actions);
    connect(_encore, &QPushButton::clicked, this, [this] { rechercher(); });
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    // The search must start last: its first step is redessiner, which uses the bar, the list and
    // the button created above.
    rechercher();
}

QString RechercheReseauDialog::sousTitre(const ImprimanteReseau& i)
{
    QStringList parts{i.adresseIp};
    if (i.ipp) parts << QStringLiteral("IPP");
    if (i.port9100) parts << QStringLiteral("port 9100");
    if (!i.formatsBureau().isEmpty()) parts << i.formatsBureau().join(QLatin1Char('/'));
    if (i.pdfDirect()) parts << QStringLiteral("PDF direct");
    return parts.join(QStringLiteral(" · "));
}

QCoro::Task<> RechercheReseauDialog::rechercher()
{
    QPointer<RechercheReseauDialog> moi = this;
    // The number identifies this search. If search 1 is still waiting when search 2 starts,
    // _generation becomes 2, and the progress and results of search 1, which kept the value 1, are
    // ignored.
    const int generation = ++_generation;
    _progres = 0;
    _fini = false;
    redessiner();
    // The callback holds a QPointer and a copy of the number instead of a bare this, so a progress
    // report that arrives after the dialog is destroyed does nothing.
    auto progres = [moi, generation](double v) {
        if (!moi || moi->_generation != generation) return;
        moi->_progres = v;
        moi->redessiner();
    };
    // Declared outside the try block so that a search that throws leaves an empty list; the dialog
    // then finishes normally with the text for no printer found, and the search can be started
    // again.
    QList<ImprimanteReseau> trouvees;
    try {
        trouvees = co_await ImprimantesReseau::rechercher(progres);
    } catch (...) {
    }
    // A closed dialog, or a newer search, drops these results.
    if (!moi || _generation != generation) co_return;
    _trouvees = trouvees;
    _fini = true;
    redessiner();
}

// Three states are drawn: searching (bar and hint), finished with nothing (hint only), finished
// with printers (list only). The retry button is enabled only in the finished states.
void RechercheReseauDialog::redessiner()
{
    _barre->setVisible(!_fini);
    if (!_fini) {
        _indice->setText(QStringLiteral("Recherche sur votre Wi-Fi / réseau… L'imprimante doit être allumée et reliée au même réseau que "
                                        "cet appareil."));
        if (_progres <= 0) {
            _barre->setRange(0, 0);   // moving bar without a value
        } else {
            // Progress is a fraction, scaled to thousandths for the integer bar: 0.25 becomes 250
            // out of 1000.
            _barre->setRange(0, 1000);
            _barre->setValue(int(_progres * 1000));
        }
    } else if (_trouvees.isEmpty()) {
        _indice->setText(QStringLiteral("Aucune imprimante trouvée. Vérifiez qu'elle est reliée au même réseau (son écran ou sa page de "
                                        "configuration donne son adresse IP), ou saisissez l'adresse ci-dessous."));
    }
    _indice->setVisible(!_fini || _trouvees.isEmpty());
    // The list is rebuilt from nothing at each call, which also keeps it empty while a new search
    // runs even though _trouvees still holds the earlier results.
    _liste->clear();
    if (_fini)
        for (const auto& i : _trouvees) {
            // Passing _liste as the parent appends the item to it, so rows keep the order of
            // _trouvees, which the click handler relies on.
            auto* item = new QListWidgetItem(i.libelle() + QLatin1Char('\n') + sousTitre(i), _liste);
            poserIcone(item, QStringLiteral("print"));
            // The accessible text is the label alone; without it, the item's accessible name would
            // come from the full two-line text.
            item->setData(Qt::AccessibleTextRole, i.libelle());
        }
    _liste->setVisible(_fini && !_trouvees.isEmpty());
    _encore->setEnabled(_fini);
}

void RechercheReseauDialog::choisir(const ImprimanteReseau& i)
{
    // Stored before accept, since the code waiting for the dialog reads choisie() once it ends.
    _choisie = i;
    accept();
}

QCoro::Task<> RechercheReseauDialog::valider()
{
    QPointer<RechercheReseauDialog> moi = this;
    const QString adresse = _adresse->text().trimmed();
    static const QRegularExpression forme(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (!forme.match(adresse).hasMatch()) {
        _erreurAdresse->setText(QStringLiteral("Adresse du type 192.168.1.20"));
        _erreurAdresse->show();
        co_return;
    }
    _erreurAdresse->clear();
    _erreurAdresse->hide();
    _ok->setEnabled(false);
    const auto trouvee = co_await ImprimantesReseau::interroger(adresse);
    if (!moi) co_return;
    _ok->setEnabled(true);
    if (trouvee) {
        choisir(*trouvee);
        co_return;
    }
    // No IPP answer: offered as a raw printer, tested through the system dialog.
    ImprimanteReseau brute;
    brute.adresseIp = adresse;
    brute.port9100 = true;
    choisir(brute);
}

// ---- Wi-Fi printers block ---------------------------------------------------------------------

BlocReseauMobile::BlocReseauMobile(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("BlocReseauMobile"));
    setFrameShape(QFrame::StyledPanel);
    auto* l = new QVBoxLayout(this);
    auto* titre = etiquette(QStringLiteral("Imprimantes Wi-Fi (A4, A5, A3)"), this, QStringLiteral("titreBlocWifi"));
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    titre->setFont(f);
    l->addWidget(titre);
    l->addWidget(etiquette(QStringLiteral("HP, Canon, Epson, Brother… reliées au même Wi-Fi que cet appareil : ZOLT les trouve, imprime la page "
                                          "de test, et y envoie les factures A4."),
                           this, QStringLiteral("indiceBlocWifi"), true));

    _carte = new QFrame(this);
    _carte->setObjectName(QStringLiteral("carteImprimanteDocument"));
    _carte->setFrameShape(QFrame::StyledPanel);
    auto* lc = new QHBoxLayout(_carte);
    lc->addWidget(etiquetteIcone(QStringLiteral("wifi"), 24, couleurs::vert700, _carte));
    auto* textes = new QVBoxLayout;
    _titreCarte = etiquette(QString(), _carte, QStringLiteral("titreCarteDocument"));
    textes->addWidget(_titreCarte);
    textes->addWidget(etiquette(QStringLiteral("Les factures A4 partent en direct."), _carte, QStringLiteral("sousTitreCarteDocument"), true));
    lc->addLayout(textes, 1);
    _test = boutonIcone(QStringLiteral("print"), QStringLiteral("Page de test"), _carte, QStringLiteral("boutonPageTest"));
    _oublier = boutonIcone(QStringLiteral("close"), QStringLiteral("Ne plus l'utiliser"), _carte, QStringLiteral("boutonNePlusUtiliser"));
    lc->addWidget(_test);
    lc->addWidget(_oublier);
    l->addWidget(_carte);

    // Created without text because redessiner gives it one of two labels, depending on whether a
    // test is being sent.
    _rechercher = bouton(QString(), this, QStringLiteral("boutonRechercherWifi"));
    l->addWidget(_rechercher);

    connect(_test, &QToolButton::clicked, this, [this] { pageDeTest(); });
    // No redraw is requested here; the card follows the documentChange connection made below.
    connect(_oublier, &QToolButton::clicked, this, [] { ImprimantesChoisies::choisirDocument(QString()); });
    connect(_rechercher, &QPushButton::clicked, this, [this] { ajouter(); });
    // Having this as the receiver makes Qt drop the connection when the block is destroyed, which
    // matters because the shared instance is not owned by the block.
    connect(&ImprimantesChoisies::instance(), &ImprimantesChoisies::documentChange, this, &BlocReseauMobile::redessiner);
    redessiner();
}

void BlocReseauMobile::redessiner()
{
    // The printer is rebuilt from the stored identifier at each call rather than kept in a field,
    // so the card cannot differ from the stored choice. An identifier that yields no printer hides
    // the card.
    const auto choisie = ImprimanteReseau::depuisIdentifiant(ImprimantesChoisies::instance().document());
    _carte->setVisible(choisie.has_value());
    if (choisie) _titreCarte->setText(QStringLiteral("Documents : ") + choisie->adresseIp);
    // A non-empty address in _testEnCours is the sign that a page is being sent; it disables the
    // test and search buttons, so neither can start a second test.
    const bool enCours = !_testEnCours.isEmpty();
    _test->setEnabled(!enCours);
    _rechercher->setEnabled(!enCours);
    const QString libelle = enCours ? QStringLiteral("Envoi…") : QStringLiteral("Rechercher sur le Wi-Fi");
    _rechercher->setText(libelle);
    poserIcone(_rechercher, enCours ? QString() : QStringLiteral("wifi"));
    _rechercher->setAccessibleName(enCours ? QStringLiteral("Envoi…") : QStringLiteral("Rechercher sur le Wi-Fi"));
}

QCoro::Task<> BlocReseauMobile::ajouter()
{
    QPointer<BlocReseauMobile> moi = this;
    auto* dialogue = new RechercheReseauDialog(window());
    // The dialog belongs to the window and may be destroyed with it during the wait, so it is read
    // and released only through this guard.
    QPointer<RechercheReseauDialog> garde = dialogue;
    const int r = co_await executerDialogue(dialogue);
    std::optional<ImprimanteReseau> imprimante;
    if (garde) {
        imprimante = garde->choisie();
        // Released before the checks below, so the dialog goes away even when it was rejected or
        // the block no longer exists. The deletion is deferred because the coroutine may resume
        // from inside one of the dialog's own signals.
        garde->deleteLater();
    }
    if (!moi || r != QDialog::Accepted || !imprimante) co_return;
    // Only a direct PDF printer becomes the document printer. For another one the message is shown
    // and the printer remembered earlier, if there is one, stays in place.
    if (imprimante->pdfDirect()) {
        ImprimantesChoisies::choisirDocument(imprimante->uri());
    } else {
        BandeauMessage::afficher(ecranDe(this),
                                 imprimante->libelle() + QStringLiteral(" ne prend pas le PDF en direct : les documents passeront par la "
                                                                        "fenêtre d'impression du système, où elle figure."));
    }
    co_await tester(*imprimante);
}

QCoro::Task<> BlocReseauMobile::pageDeTest()
{
    QPointer<BlocReseauMobile> moi = this;
    const auto choisie = ImprimanteReseau::depuisIdentifiant(ImprimantesChoisies::instance().document());
    // The remembered printer can be forgotten between two redraws, so its absence ends the test
    // quietly.
    if (!choisie) co_return;
    // A printer that does not answer is tested as its identifier describes it.
    const auto imprimante = co_await ImprimantesReseau::interroger(choisie->adresseIp);
    if (!moi) co_return;
    co_await tester(imprimante.value_or(*choisie));
}

// The printer is taken by value so that the coroutine owns its copy across the waits, whatever
// becomes of the caller's object.
QCoro::Task<> BlocReseauMobile::tester(ImprimanteReseau imprimante)
{
    QPointer<BlocReseauMobile> moi = this;
    const auto taille = co_await TestDocument::choisirFormat(this, imprimante.formatsBureau());
    // Cancelling the size choice leaves before _testEnCours is set, so there is no busy state to
    // undo.
    if (!moi || !taille) co_return;
    _testEnCours = imprimante.adresseIp;
    redessiner();
    const EnvoiPageTest envoi = co_await TestDocument::reseau(imprimante, *taille);
    if (!moi) co_return;
    // Cleared before the conclusion is awaited, so the buttons work again while the outcome is
    // being presented.
    _testEnCours.clear();
    redessiner();
    co_await TestDocument::conclure(this, envoi, *taille, imprimante.libelle());
}
}
