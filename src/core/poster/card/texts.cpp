// The display phrases and running-text paragraphs set on the back of the type card.
#include "core/poster/card/pages.h"

namespace quillery::poster::card::detail {

namespace {

// Each list runs from the longest phrase to the shortest, one position per display size.
constexpr std::string_view GERMAN_PHRASES[] = {
    "Müßiggänger über Würzburgs Brücke",
    "Fröhliche Grüße aus Göttingen",
    "Straßenbahnhaltestelle",
    "Häuserfassaden Köln",
    "Müllabfuhrtage",
    "Gepäckträger",
    "Großmütter",
};

// The order goes by characters, not bytes: "Observatoire de Paris" and "Salon de l’automobile"
// both have 21 characters, but the second takes 23 bytes because its apostrophe needs three. A new
// phrase must be placed by its character count, and the size() of a string_view cannot be used to
// check the place. The 62 entries run from 32 characters down to 4, dropping by at most three from
// one to the next.
constexpr std::string_view FRENCH_PHRASES[] = {
    "Festival international du cinéma",
    "Exposition des arts décoratifs",
    "Compagnie des chemins de fer",
    "Chambre de commerce de Lyon",
    "Conservatoire de musique",
    "Bibliothèque nationale",
    "Fonderie de caractères",
    "Observatoire de Paris",
    "Salon de l’automobile",
    "Musée des beaux-arts",
    "Imprimerie nationale",
    "Théâtre de l’Odéon",
    "Jardin des plantes",
    "Foire de Beaucaire",
    "Palais des congrès",
    "Atelier de reliure",
    "Quai des orfèvres",
    "Port de Marseille",
    "Marché aux puces",
    "Caisse d’épargne",
    "Cour des comptes",
    "Bureau de poste",
    "Hôtel de ville",
    "Maître verrier",
    "Gare de l’Est",
    "Chemin de fer",
    "Quincaillerie",
    "Lithographie",
    "Boulangerie",
    "Charpentier",
    "Ébénisterie",
    "Horlogerie",
    "Typographe",
    "Conférence",
    "Cordonnier",
    "Guinguette",
    "Papeterie",
    "Vendanges",
    "Brasserie",
    "Orchestre",
    "Carnaval",
    "Aquarium",
    "Colloque",
    "Kiosque",
    "Gravure",
    "Tramway",
    "Fanfare",
    "Piscine",
    "Journal",
    "Régate",
    "Zénith",
    "Cirque",
    "Manège",
    "Phare",
    "Bazar",
    "Kayak",
    "Opéra",
    "Musée",
    "Métro",
    "Rugby",
    "Jazz",
    "Vélo",
};

// These are not translations of the French list: there are 59 entries against 62, so an index from
// one list means nothing in the other and each must be bounded by its own size. The phrases are
// plain ASCII, so bytes and characters agree here, from 29 in the first down to 4 in the last. The
// widest step is the five characters between "International Trade Fair" (24) and "Chamber of
// Commerce" (19).
constexpr std::string_view ENGLISH_PHRASES[] = {
    "National Gallery of Fine Arts",
    "Museum of Natural History",
    "International Trade Fair",
    "Chamber of Commerce",
    "Botanical Gardens",
    "Lighthouse Keeper",
    "World Exhibition",
    "Railway Company",
    "Exhibition Hall",
    "Public Library",
    "Harbour Master",
    "Printing House",
    "Type Foundry",
    "Concert Hall",
    "Skating Rink",
    "Bicycle Club",
    "Post Office",
    "Flower Show",
    "County Fair",
    "Observatory",
    "Bookbinder",
    "Watchmaker",
    "Stonemason",
    "Glassworks",
    "Typesetter",
    "Lithograph",
    "Fairground",
    "Quiz Night",
    "City Hall",
    "Orchestra",
    "Engraving",
    "Papermill",
    "Bandstand",
    "Newsagent",
    "Carnival",
    "Symphony",
    "Marathon",
    "Aquarium",
    "Workshop",
    "Ballroom",
    "Boatyard",
    "Waxworks",
    "Brewery",
    "Regatta",
    "Harvest",
    "Tramway",
    "Theatre",
    "Jukebox",
    "Bakery",
    "Circus",
    "Museum",
    "Bazaar",
    "Opera",
    "Kiosk",
    "Ferry",
    "Kayak",
    "Jazz",
    "Quay",
    "Pier",
};

// Short prose on specimen cards, the colour of a page, sizes, metal and digital type, proofs,
// versions, figures and spacing; the same eight in both languages, in the same order.
constexpr std::string_view FRENCH_PARAGRAPHS[] = {
    "La fiche de spécimen présente une fonte sur une seule feuille : son nom, ses graisses, ses signes et ses mesures. On la range dans un fichier, à côté de celles des autres caractères, pour comparer et choisir. Elle sert encore quand le travail est imprimé depuis longtemps.",
    "Le texte courant donne à la page sa couleur, ce gris régulier que l’œil parcourt sans s’arrêter. Une lettre trop grasse fait une tache ; une approche trop large troue la ligne. Il faut lire plusieurs paragraphes avant de juger une fonte.",
    "Chaque corps a ses exigences : les petits corps veulent des approches ouvertes et des contreformes généreuses, les grands demandent des courbes tendues et des empattements fins. Une même fonte se comporte autrement à six points et à quarante-huit. Le dessinateur corrige donc ses lettres en les regardant à toutes les tailles.",
    "Au temps du plomb, chaque corps était gravé à part, et le fondeur livrait des casses pleines de sortes. Aujourd’hui une seule fonte numérique se compose à n’importe quelle taille ; le travail d’ajustement revient au dessinateur. Les vieilles fiches rappellent cette discipline.",
    "Rien ne remplace l’épreuve imprimée : l’écran ment sur la graisse, le papier dit la vérité. On imprime, on compare, on corrige, puis on imprime encore. Une bonne épreuve porte la date, la version et le nom du papier.",
    "Une fonte vit en versions successives, et chaque version doit être reconnaissable. Le numéro figure sur la fiche, dans les métadonnées et dans le nom du fichier. Quand un client signale un défaut, on sait ainsi quelle version il emploie.",
    "Les chiffres posent leurs propres questions : alignés ou elzéviriens, proportionnels ou à chasse fixe ? Dans un tableau, ils doivent s’aligner en colonnes ; dans le texte, ils doivent se fondre parmi les minuscules. Une bonne fonte offre les deux jeux.",
    "L’espacement compte autant que le dessin des lettres. Le blanc entre deux lettres doit paraître égal partout, que l’on compose des capitales ou des minuscules. Le crénage corrige les paires difficiles, mais il ne sauve pas une mauvaise approche.",
};

// Position alone carries the pairing with the French array: index 4 is the paragraph on proofs in
// both. Nothing in the types checks this, so a paragraph added, removed or moved here needs the
// same change there. The English text stays within ASCII, while the French needs accented letters,
// œ and the curly apostrophe, so a font can cover one language fully and the other only in part.
constexpr std::string_view ENGLISH_PARAGRAPHS[] = {
    "A specimen card shows a typeface on a single sheet: its name, its weights, its characters and its measurements. It is filed beside the cards of other faces, so that they can be compared and chosen. It stays useful long after the job has been printed.",
    "Running text gives the page its colour, the even grey that the eye travels across without stopping. A letter too heavy makes a blot; spacing too loose tears holes in the line. Read several paragraphs before you judge a typeface.",
    "Every size makes its own demands: small sizes want open spacing and generous counters, large ones call for taut curves and fine serifs. The same face behaves differently at six points and at forty-eight. So the designer corrects the letters while looking at them at every size.",
    "In the days of metal, every size was cut separately, and the founder delivered cases full of sorts. Today one digital font is set at any size at all; the work of adjustment falls to the designer. The old cards are a reminder of that discipline.",
    "Nothing replaces a printed proof: the screen lies about weight, paper tells the truth. Print, compare, correct, then print again. A good proof carries the date, the version and the name of the paper.",
    "A font lives through successive versions, and each one must be recognisable. The number appears on the card, in the metadata and in the file name. When a customer reports a fault, everyone then knows which version is in use.",
    "Figures raise questions of their own: lining or old-style, proportional or tabular? In a table they must line up in columns; in running text they should blend with the lowercase. A good font offers both sets.",
    "Spacing matters as much as the drawing of the letters. The white between two letters must look even everywhere, in capitals and in lowercase alike. Kerning mends the awkward pairs, but it cannot rescue poor spacing.",
};

// Narrative prose rich in umlauts and the sharp s, for fonts that draw them.
constexpr std::string_view GERMAN_PARAGRAPHS[] = {
    "Als der alte Müller an jenem Märzmorgen über die Brücke ging, lag der Fluß noch grau und schläfrig unter dem Nebel. Die Glocken der Kirche schlugen sieben, und aus den Häusern am Ufer drang der Geruch von frischem Brot. Er blieb stehen, zog die Mütze und grüßte die Bäckerin, die ihm über die Straße hinweg zunickte. Dann war es wieder still in der Gasse, und nur ein Hund bellte hinter den Gärten.",
    "Im Herbst des Jahres 1848 erzählte man sich in der Schänke, daß er nie mehr aus der Fremde zurückkehren würde. Die Kinder brachten der Bäckerin Äpfel, Nüsse u. dgl. mehr, und sie dankte jedem mit einem Stück Kuchen; über den Alten sprach sie nicht. Nur abends öffnete sie bisweilen sein Fenster, damit die Stuben nicht dumpf würden. So vergingen die Jahre, und niemand wußte, ob der Müller noch lebte.",
};

}  // namespace

// The span points at a constexpr array of views over string literals, so nothing is copied and it
// stays valid for the whole run; the same holds for the five accessors below. The size comes from
// the array. It is seven here, far fewer than in the other two phrase lists, so a position valid
// there can lie past the end here.
std::span<const std::string_view> german_phrases() { return GERMAN_PHRASES; }
// Accents and curly apostrophes make bytes and characters differ, so code that counts or cuts
// these phrases has to decode them first: "Vélo" is four characters in five bytes.
std::span<const std::string_view> french_phrases() { return FRENCH_PHRASES; }
// The array is local to this source file and other files reach it through this function. A phrase
// can be added or dropped without touching the signature, since the span takes its length from the
// array.
std::span<const std::string_view> english_phrases() { return ENGLISH_PHRASES; }
// Each element is one whole paragraph with no newline in it, so layout_text breaks it for width
// alone. A newline put into a literal would force a new line at that point.
std::span<const std::string_view> french_paragraphs() { return FRENCH_PARAGRAPHS; }
// The length equals that of french_paragraphs(), so a caller can pick the language first and use
// one index or loop bound for either span.
std::span<const std::string_view> english_paragraphs() { return ENGLISH_PARAGRAPHS; }
// There are two entries with no counterpart in the other languages, so an index into the lists of
// eight cannot be carried over. The older spellings Fluß, daß and wußte matter: modern Fluss, dass
// and wusste would take sharp s out of the sample. The second paragraph also contains the figures
// 1848, so a font needs digits as well as umlauts to set it whole.
std::span<const std::string_view> german_paragraphs() { return GERMAN_PARAGRAPHS; }

}  // namespace quillery::poster::card::detail
