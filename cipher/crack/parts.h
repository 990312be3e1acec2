// The stages of key recovery, as cipher/crack.h's functions run them: the
// views of the ciphertext, the Walsh-Hadamard scoring of single bytes, the
// models' scores, the key lengths, the fits and their refinement, the
// evidence against rivals, and the crib's placements. For the stages and
// their tests only; cipher/crack.h is the contract for everyone else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cipher/crack.h"
#include "cipher/models.h"

namespace crack {

// What a key byte costs to state, in bits: a longer key must explain the
// message that much better.
constexpr double dKeyByte = 8;

constexpr double dNone = -std::numeric_limits<double>::infinity();

using table = std::array<float, 256>;

// A run of ciphertext as the analysis reads it.
struct piece {
  uint64_t iOffset = 0;
  const unsigned char* p = nullptr;
  size_t n = 0;
};
using text = std::vector<piece>;

// What the analysis works on.
struct work {
  text all;      // every sample
  text scored;   // the working text keys are fitted and scored on
  size_t n = 0;  // bytes of all samples
};

// A decipherment, piece by piece.
struct plain {
  std::vector<unsigned char> sBytes;
  std::vector<size_t> sEnds;  // where each piece ends
};

// Log-likelihood (bits) of each key byte at each key position under each
// model, the bytes taken one by one: u[j][m][k].
using columnfit = std::vector<std::array<table, iModels>>;

// The ciphertext byte pairs that end at each key position (the first byte
// one position before), as distinct pairs a * 256 + b with their counts.
using pairlist = std::vector<std::pair<uint16_t, uint32_t>>;

// A key for one length, as fitted.
struct fit {
  std::string sKey;
  size_t iModel = 0;
  double dScore = dNone;  // log-likelihood (bits) of the working text deciphered with it
  size_t iFree = 0;       // key bytes not fixed by a crib, each costing dKeyByte
  std::vector<bool> bHeld;
  bool bRefined = false;
  uint64_t iCribAt =
      std::numeric_limits<uint64_t>::max();  // where a crib was placed (its sample, its offset), if one was

  double cost() const { return dScore - dKeyByte * static_cast<double>(iFree); }
  // Whether key byte j is fixed by a crib.
  bool held(size_t j) const { return j < bHeld.size() && bHeld[j]; }
};

// A reading that stands against the one chosen: its key, how many bits
// worse it fits (2^-dBehind is its part of the evidence), and how it differs.
struct rival {
  std::string sKey;
  double dBehind = 0;
  std::string sHow;  // "the key or the key XOR 20"
};

// The views of the ciphertext (text.cc).
// Returns the number of bytes of t.
size_t bytesof(const text& t);
// Returns at most iLimit bytes of the samples, shared out among them from their starts.
text spread(const std::vector<sample>& sSamples, size_t iLimit);
// Returns the first n bytes of t.
text head(const text& t, size_t n);
// A run of this many bytes at the same place in two samples (several
// messages under one key, each from the key's start) is one observation.
constexpr size_t iSharedRun = 4;
// Returns t without the runs of iSharedRun bytes or more that an earlier
// piece holds at the same offset in the message: the same ciphertext under
// the same key bytes, the same plaintext (a field of templated records
// every message starts with), which counted again would be evidence again.
text distinct(const text& t);
// Returns the samples as the analysis works on them: spread, each shared run once.
work workon(const std::vector<sample>& sSamples);
// The pieces point into the samples, which must outlive the work: never a temporary.
work workon(std::vector<sample>&& sSamples) = delete;
// Returns t deciphered with sKey, each byte at its key position.
plain decipher(const text& t, const std::string& sKey);
// Returns the two hex digits of the byte c: "0a".
std::string hexbyte(char c);

// What is evidence (honest.cc).
// Runs of one byte at least this long are filler, and where the reading is
// of a kind its model reads, at least this long.
constexpr size_t iFillerRun = 3;
constexpr size_t iKnownFillerRun = 10;
// Returns the pieces of t, deciphered with sKey, that do not merely repeat
// what came before: runs and short patterns past their second round, four
// bytes repeated up to eight key lengths back (fields of records), and
// eight bytes seen anywhere before (rows of a picture, lines); with
// sOther, only what repeats read with both keys is left out.
text honest(const text& t, const std::string& sKey, const std::string& sOther = "", size_t iLeastRun = iFillerRun);
// Returns the shortest run of one byte honest() takes for filler in f's
// reading: runs of 3 where what else it reads is more than its model reads
// in data of its kind (pixels, sound: the model's taste for one filler over
// another is no evidence there), else only long ones (an executable's short
// runs of zeros are its model's own data).
size_t fillerrun(const work& w, const fit& f);

// The reading no model knows (unknown.cc).
// Returns the log-likelihood (bits) of p as text of a script no model
// covers: well-formed UTF-8, or UTF-16 of either order (sStarts: each
// piece's offset in the message), in one block of 128 code points, its
// code points there learnt as they come and ASCII as text holds it; dNone
// where p is neither, of ASCII alone, or mostly of ideographs, Hangul
// syllables or private use, which no such text is.
double unknownscript(const plain& p, const std::vector<uint64_t>& sStarts);
// The log-likelihood of p XOR c read as a signal (sound, a row of pixels):
// each byte by its step from the one before, the steps learnt as they come
// (signal.cc). A smooth wave costs a few bits a sample so; XOR a constant,
// its steps break where the constant flips a high bit, and it costs more:
// what the byte models read as letters (a tone under the key XOR e6) is
// weighed against it.
double signalscore(const plain& p, unsigned c = 0);

// The Walsh-Hadamard scoring of single bytes (walsh.cc).
// Transforms a in place: XOR-correlations become products.
void fwht(table& a);
// Returns c[k] = sum over b of a[b] * b[b ^ k], from the transforms of a and b.
table xorcorrelation(const table& wa, const table& wb);
// Returns the transforms of the models' byte log-probabilities, made once.
const std::array<table, iModels>& unigramtransforms();
// Returns the index of a's greatest entry, the first on a tie.
size_t argmax(const table& a);
// Returns the transformed byte histograms of each key position of a key of length iLength.
std::vector<table> columns(const text& t, size_t iLength);
// Returns each key byte's log-likelihood at each position under each model, from columns().
columnfit unigramfit(const std::vector<table>& wh);

// The models' scores and the refinement of keys against them (score.cc).
// Returns the log-likelihood (bits) of p XOR c under m: each byte given the one before.
double score(const bytemodel& m, const plain& p, unsigned c = 0);
// Returns the log-likelihood of p XOR c under each model, as score() gives it, in one pass.
// Guarded, each model has uniform bytes mixed in, a third of them into a
// model of binary data and a sixteenth into the others: what no model
// reads costs at most 9.6 bits a byte under a binary model, whatever the
// key, and is no evidence for one reading over another; a byte that breaks
// an alphabet or a script costs up to 12 bits under the model of it.
std::array<double, iModels> scoreall(const plain& p, unsigned c = 0, bool bGuarded = false);
// Returns the model p XOR c fits best, and its log-likelihood under it.
std::pair<size_t, double> bestmodel(const plain& p, unsigned c = 0, bool bGuarded = false);
// Returns the byte pairs of t ending at each key position of a key of length iLength.
// Honest, each pair counts iHonestParts, but one that is the one a few key
// lengths back, in the same column, only one: a field of every record says
// its value once, not once a record.
constexpr size_t iHonestParts = 4;
std::vector<pairlist> pairsof(const text& t, size_t iLength, bool bHonest = false);
// Returns, for each of the 256 bytes at key position j, the log-likelihood (bits) of the pairs around it.
table aroundcolumn(const bytemodel& m, const std::vector<pairlist>& pairs, const std::string& sKey, size_t j);
// Re-chooses each key byte not held among all 256, its neighbours held, until none changes.
void refine(const bytemodel& m, const std::vector<pairlist>& pairs, std::string& sKey, const std::vector<bool>& bHeld);
// Whether sKey, repeated to f's length, agrees with f's held bytes: a key
// that puts f's crib where f does. (A family counts the reading of such a
// key itself, which is no rival of its own.)
bool holdsrepeated(const fit& f, const std::string& sKey);
// Returns log2 of how many keys of f's length read about as well as f's,
// each key byte not held weighed by its other values' fit (1 where none
// comes near): what a rival of that length stands on besides its own key.
double familybits(const work& w, const fit& f);
// Returns the sum over every key byte not held and its 255 other values of
// 2^-(how much worse it fits), the pairs counted in dParts parts of one;
// adds each column's closest rival to sRivals.
double columnrivals(const bytemodel& m, const std::vector<pairlist>& pairs, const std::string& sKey,
                    const std::vector<bool>& bHeld, std::vector<rival>& sRivals, double dParts = 1);
// Re-chooses each two neighbouring key bytes not held together, then each
// alone again, sweep after sweep until none changes (neighbours.cc).
void refinepairs(const bytemodel& m, const std::vector<pairlist>& pairs, std::string& sKey,
                 const std::vector<bool>& bHeld);
// The sum over each two neighbouring key bytes not held, and their other
// values together where both differ (the first among its likeliest), of
// 2^-(how much worse they fit), counts in dParts; the closest to sRivals.
double neighbourrivals(const bytemodel& m, const std::vector<pairlist>& pairs, const std::string& sKey,
                       const std::vector<bool>& bHeld, std::vector<rival>& sRivals, double dParts);
// Below this many bytes a key byte, neighbours are read together: above
// it, a letter read wrong in two bytes is outweighed by its columns.
constexpr size_t iNeighbourBytes = 32;

// The key lengths (lengths.cc).
// Returns the lengths worth fitting up to iMax: all when few, else those whose coincidences stand out.
std::vector<size_t> candidatelengths(const std::vector<sample>& sSamples, size_t iMax);
// Returns how well a key of length L may fit, cheaply: each byte its best alone, the bytes paid for.
double quickscore(const work& w, size_t L);
// Returns the lengths to fit in full: the best four by quickscore, the gcd of the best two, and 1.
std::vector<size_t> keptlengths(const work& w, const std::vector<sample>& sSamples, size_t iMax);
// Returns the reason the message is too short for a key of iLength bytes (0: of any length it could tell).
std::string tooshort(size_t iLength);

// The fits (fit.cc).
// Returns, for each model, the best of the candidate keys of length L under it.
std::array<fit, iModels> fitsbymodel(const work& w, size_t L);
// Returns the best of the candidate keys of length L, with the model it fits best.
fit fitlength(const work& w, size_t L);
// Returns the working text's first bytes that key bytes of a key of length L are refined on.
text refinetext(const work& w, size_t L);
// Improves f byte by byte against its neighbours, then chooses its model again; once.
void refinefit(const work& w, fit& f);

// The fits of one ciphertext, by key length; an empty key where none was made.
class lengthfits {
 public:
  lengthfits(const work& w, size_t iMax) : w_(w), sFits_(iMax + 1) {}
  // Makes the fits at each of the lengths sLengths.
  void fitall(const std::vector<size_t>& sLengths);
  // Returns the fit at length L, made on first use.
  fit& at(size_t L);
  // Returns the length whose fit pays best, its key's cost counted.
  size_t leader() const;
  // Returns the lengths fitted so far, best first.
  std::vector<size_t> ranked() const;

 private:
  const work& w_;
  std::vector<fit> sFits_;
};

// Refines the leader's closest rivals for structure that repeats: its divisors, and twice its length.
void refinerelatives(const work& w, lengthfits& fits, size_t iLead, size_t iMax);
// Refines every model's own best key at the winner's length; each is a rival, the best the winner.
void contestmodels(const work& w, fit& winner, std::vector<fit>& sOthers);

// The evidence (evidence.cc).
// Returns whether p deciphers nothing: a constant or near-constant run.
bool nearconstant(const plain& p);
// Returns whether f is a long key read as binary data from few bytes (n) a key byte.
bool thinbinary(const fit& f, size_t n);
// Returns 2^-margin summed over p XOR each constant byte, each under the
// model it fits best; adds each, as sKey XOR the byte, to sRivals.
double constantrivals(const plain& p, double dBest, const std::string& sKey, std::vector<rival>& sRivals);
// Returns 2^-margin summed over the readings of f's key XOR each constant
// byte, and (for a key of even length) XOR a byte at every other key byte,
// as text of a script no model covers (unknownscript), against h, the
// honest text, read with f's key; adds the closest to sRivals.
double unknownrivals(const text& h, const fit& f, std::vector<rival>& sRivals);
// Returns f, or f's key XOR the constant whose reading fits the honest
// text clearly better: where a filler byte, counted once, no longer pays
// for the constant that makes it cheapest.
fit honestconstant(const work& w, const fit& f);
// Returns whether every byte of t at key position j of a key of length L is
// the same, and there are at least two.
bool constantcolumn(const text& t, size_t L, size_t j);
// Returns the most a reading of n bytes may cost under m, in bits a byte.
double costbound(const bytemodel& m, size_t n);
// Returns f as a recovery, with the evidence for it against sOthers, its
// bytes' and its constants' rivals, and the closest of them as candidates.
recovery decide(const work& w, const fit& f, const std::vector<fit>& sOthers);
// Returns how g's reading differs from f's, for a person: "keys of 8 and 24 bytes".
std::string difference(const fit& f, const fit& g);
// Returns, when more than an eighth of the message reads clearly better as
// it is than deciphered with f, a reason that names the bytes f reads
// clearly better; "" otherwise.
std::string fitsonly(const work& w, const fit& f);
// Returns, when f reads text but more than an eighth of the message's
// windows deciphered with it read as nothing any model knows (a key that
// restarts inside the message), a reason that says so; "" otherwise.
std::string partread(const work& w, const fit& f);

// Where the key restarts (restart.cc).
// Returns the offsets (from 0, in the first sample, which must start the
// message) where a key of length L seems to restart: the ciphertext there
// XOR the message's start reads as two plaintexts XORed, at a phase of the
// key the bytes before it did not read at. Empty where none is seen.
std::vector<uint64_t> restartpoints(const work& w, size_t L);
// Returns the offsets (from 0, in the message's first piece) where f's key
// restarts, as windows of the message read under another rotation of it,
// each as text (of f's model, or where f reads binary data, of the model of
// text that reads the message best), where the rotation before reads them
// as none: empty where the key reads an alphabet or UTF-16, or a crib holds it.
std::vector<uint64_t> shiftedrestarts(const work& w, const fit& f);
// Returns, where the key restarts inside the message at f's length, or at
// the length the message's start repeats at where that divides it or f's
// key does not read the message (how: none): several messages under one
// key (restartpoints), a reason that names where; "" otherwise. Where f's
// key reads the message, the key must be shifted at a restart, or, where
// it reads it as a close call, read must trust a key for the messages
// between the restarts. read, where given, reads samples as a message of
// their own: where it trusts a key for those messages (each from the key's
// start), or, where none is seen and f's key does not read the message,
// for its first bytes and then for the messages between the restarts that
// key places, the restarts named are where that key's reading changes
// rotation.
enum class keyreading { none, close, trusted };  // how f's key reads the message
std::string restarts(const work& w, const fit& f, keyreading how,
                     const std::function<recovery(const std::vector<sample>&)>& read);
// Returns the key length the message's start repeats at first (2 to 32), 0 where none.
size_t restartlength(const work& w);
// Returns whether f, nearly g's shorter key repeated, owes its lead to plaintext structure at its length.
bool absorbsstructure(const work& w, const fit& f, const fit& g);
// Where f owes its lead over g to structure (absorbsstructure), makes r, f's
// recovery, a close call between the two and returns true; else false.
bool weighshorter(const work& w, const fit& f, const fit& g, recovery& r);
// Makes r, f's recovery, a close call where f owes its lead to the
// plaintext's own period: over each shorter key shorter(d), d dividing f's
// length (weighshorter), or as a mix of two shorter periods (mixedperiods).
void weighrelatives(const work& w, const fit& f, const std::function<fit(size_t)>& shorter, recovery& r);
// Returns the key of length d (a divisor of f's) that f's key repeats most, fitted as it is.
fit repeated(const work& w, const fit& f, size_t d);
// Returns whether f's key is sShort repeated but for at most an eighth of
// its bytes, none fixed by a crib, each where the message is mostly one byte.
bool nearlyrepeats(const work& w, const fit& f, const std::string& sShort);
// Returns the shorter key f nearly repeats (nearlyrepeats), where there is
// one: f's lead over it is only its model's taste for one constant over
// another, in fields of fixed-size records. Else f.
fit shorterreading(const work& w, const fit& f);
// Puts f's shorter reading (shorterreading) in its place, where it has one,
// and drops the rivals that only nearly repeat it too.
void prefershorter(const work& w, fit& f, std::vector<fit>& sOthers);

// Regions enciphered inside a plain file (region.cc).
// Returns, for each run of the message's windows (a sixty-fourth of it, 64 B
// to 1 KiB, in each sample) that reads as nothing the rest does, the
// largest first, the candidates read gives for it (read analyses the
// samples it is given), where their key reads the run clearly better than
// it reads as it is: each with the bytes it reads better, placed to the
// byte, its key starting at their first.
std::vector<candidate> regions(const work& w, const std::function<recovery(const std::vector<sample>&)>& read);

// A region's bounds (bounds.cc).
// Returns the bytes of the sample piece y that the key sKey, read as model
// iModel, reads better than model iAsIs reads them as they are: the bounds
// of the run moved by up to iSlack either way, each placed where the two
// readings cost least. Each reading is also learnt from the file's own
// bytes whose reading is not in doubt (the run's inner bytes deciphered,
// those beyond the slack as they are).
piece boundaries(const piece& y, const piece& run, size_t iSlack, const std::string& sKey, size_t iModel, size_t iAsIs);

// The crib (crib.cc).
// Returns the likeliest key with sCrib somewhere in the plaintext, weighed
// against the crib's other placements; at iKeyLength alone when not 0.
// Where pPlaced is given, it is left holding the best placements' fits, best first.
recovery analysecrib(const work& w, const std::vector<sample>& sSamples, const std::string& sCrib, size_t iKeyLength,
                     std::vector<fit>* pPlaced = nullptr);

// Short messages (short.cc), read with the byte 4-gram models (cipher/grams.h).
// The longest key read so (notes and flags are under keys of 4-40 bytes; a
// longer search on a few kilobytes of random bytes takes seconds for
// nothing), the most bytes a key byte a length searched so leaves, and so
// the longest message read so.
constexpr size_t iLongestShortKey = 64;
constexpr size_t iShortBytes = 32;
constexpr size_t iShortMessage = iLongestShortKey * iShortBytes;
// Returns whether the message of w, of which r is the byte-pair reading,
// is to be read again with the 4-gram models: short (with a length given,
// iKeyLength, 4 to 32 bytes a byte of it; 0 for none), and r refused for
// too little evidence alone.
bool shortcase(const work& w, const recovery& r, size_t iKeyLength);
// Where r is trusted for a short message of a kind a 4-gram model reads,
// and that model, each key byte re-chosen alone and with its neighbour,
// reads another key better, r is refused, the two its candidates. Where r
// is a key of one byte for fewer than 32 bytes, the 4-gram search at every
// length reads the message, and what it trusts, if another key, is r.
void secondopinion(const work& w, recovery& r);
// Returns the likeliest key of w under the 4-gram models, weighed against
// the other lengths searched, each key byte's other values, the key XOR
// each constant, every model's own best reading, and rPrior's; its
// reading must fit its model's bounds. iKeyLength, when not 0, is searched
// with the others; the winner may be of another length.
recovery analyseshort(const work& w, const recovery& rPrior, size_t iKeyLength);
// The same with a crib: each of sPlacements (a placement's key, its bytes
// the crib fixes held) searched over its free bytes, the best weighed
// against the others, its free bytes' other values and the byte pairs' readings.
// bBraces: the crib opens a token in braces, whose body may be words joined
// by '_' (a flag): English reads '_' there as ' '.
recovery analyseshortcrib(const work& w, const std::vector<fit>& sPlacements, bool bBraces);
// Whether the message of w, of which r is the crib's byte-pair reading and
// sPlaced its best placements, best first, is to be read so: short, the
// best placement's key long for it, and r refused for too little evidence.
bool shortcribcase(const work& w, const recovery& r, const std::vector<fit>& sPlaced);

// What t costs, in bits, coded with no key as each byte XOR the one a lag
// of 1 to iMaxLag bytes before it, the best lag (lag.cc): the key cancels
// between bytes a multiple of its length apart, so records, counters and
// fields repeated at a period read so alike under every key of that
// period. A reading that costs no less than this is no evidence of its key.
double lagbits(const text& t, size_t iMaxLag);

// The log-likelihood of p XOR c, of up to 4 KiB, read as a line holding a
// token in braces (a flag): the body between a '{' and its '}' (8 to 256
// bytes of printable ASCII, no space) under the model that reads it best,
// the rest under the text model that reads that best, less what naming the
// switch costs (braced.cc); dNone where p holds no such body, or the rest
// is not text. A body of random letters read whole with its line costs
// what any printable bytes cost, whatever the line around it says.
// Guarded as bestmodel() is.
double bracedscore(const plain& p, unsigned c = 0, bool bGuarded = false);
// Raises f's score to its braced reading's, where the message is short
// enough to be a line and that reads it better.
void readbraced(const work& w, fit& f);
// The same for the winner and each of sOthers, the one that then reads
// best made the winner, its bytes then re-chosen so (refinebraced).
void leadbraced(const work& w, fit& winner, std::vector<fit>& sOthers);
// Where f's reading holds a token and the message and key are short,
// re-chooses each key byte not held among all 256 by the braced reading
// until none changes, and keeps that key where it reads better.
void refinebraced(const work& w, fit& f);
// Returns the sum of 2^-(how far behind) over the keys one or two bytes
// from f's whose reading holds a token in braces (a byte made '{' or '}'),
// and where f's own does and its key is short, each byte's other values,
// each read so, and adds them to sRivals; in short messages alone. A flag whose
// brace the key byte's chosen value breaks reads whole as random letters,
// which the byte pairs' rivals, read whole too, never see.
double bracedrivals(const work& w, const fit& f, std::vector<rival>& sRivals);

}  // namespace crack
