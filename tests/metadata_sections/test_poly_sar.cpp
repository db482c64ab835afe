// Polynomials and their families: evaluation, data-set choice, interpolation, stored forms.
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "metadata_fixture.h"
#include "metadata_sections/poly_sar.h"
#include "metadata_sections/poly_selection.h"

namespace {

class PolySarTest : public MetadataTest {
 protected:
  // A header holding the "PolySAR" block with the given fields and blocks.
  std::string header(const std::string& body) {
    // The counter gives every call in one test its own file name, so a header written for one case
    // never replaces the one written for another.
    const std::string file = path("h" + std::to_string(++files_) + ".xml");
    // The body goes inside a document that declares one channel and holds a single PolySAR element
    // in channel 1, which is where readhdr looks for the family counts and data-set blocks.
    spit(file,
         "<?xml version=\"1.0\"?>\n<TessalXmlDoc><NumberOfChannels>1</NumberOfChannels>"
         "<Description>d</Description><Channel Number=\"1\"><PolySAR>" +
             body + "</PolySAR></Channel></TessalXmlDoc>\n");
    return file;
  }
  // One data set with seven coefficients numbered N = 1 to 7, all equal to 1, and a range
  // reference of 0; the azimuth reference is passed as text so that a value such as "nan" can be
  // written.
  static std::string dataSet(const std::string& name, const std::string& taz0) {
    std::string s = "<" + name + "><pol>";
    for (int k = 1; k <= 7; ++k) s += "<val N=\"" + std::to_string(k) + "\">1</val>";
    return s + "</pol><trg0_s>0</trg0_s><taz0_s>" + taz0 + "</taz0_s></" + name + ">";
  }
  // Zero counts for the five families besides the centroid; with a caller's ndc they complete the
  // six counts, and leaving them out makes readhdr fail with 1.
  static const char* sixCounts() {
    return "<nfr>0</nfr><nsl2gr>0</nsl2gr><ngr2sl>0</ngr2sl><nsl2theta>0</nsl2theta>"
           "<nsl2phi>0</nsl2phi>";
  }
  // Incremented by header(), so the numbering restarts with each test's fixture.
  int files_ = 0;
};

// Plain evaluation takes the first set not before the time, interpolation the enclosing one.
TEST_F(PolySarTest, DataSetChoiceByAzimuthTime) {
  // Set 0 keeps its default reference time, which these cases treat as 0, so the sets lie at 0, 10
  // and 30 s.
  std::vector<polyDC> sets(3);
  sets[1].taz0_s = 10.0, sets[2].taz0_s = 30.0;
  // Each case is an azimuth time, the index plain evaluation picks and the index interpolation
  // picks. At 5 s the plain choice is set 1 (the first at or after 5), the enclosing choice set 0
  // (the last at or before 5). Times outside the sets clamp to the nearest end, and NaN gives 0
  // for both.
  const std::tuple<double, int, int> cases[] = {{-5, 0, 0}, {0, 0, 0},  {5, 1, 0},  {10, 1, 0},
                                                {20, 2, 1}, {30, 2, 2}, {99, 2, 2}, {NAN, 0, 0}};
  for (const auto& [az, plain, interval] : cases) {
    EXPECT_EQ(poly_select_set(sets, az), plain) << az;
    EXPECT_EQ(poly_bracket_set(sets, az), interval) << az;
  }
}

// Coefficients interpolated linearly in azimuth about the enclosing set's reference point.
TEST_F(PolySarTest, InterpolationBetweenDataSetsAndCoincidentReferenceTimes) {
  // Two centroid sets and no rate sets.
  polySAR s;
  ASSERT_EQ(s.CreatePolys(2, 0), 0);
  s.dc[0].pol[0] = 100.0, s.dc[1].pol[0] = 200.0;
  s.dc[0].pol[1] = s.dc[1].pol[1] = 2.0;  // per second of range
  // Both sets use a range reference of 1 s, so at range 3 s the range term adds 2 * (3 - 1) = 4 to
  // every case below.
  s.dc[0].trg0_s = s.dc[1].trg0_s = 1.0;
  s.dc[1].taz0_s = 10.0;
  // Azimuth time, interpolated and plain value.
  const std::tuple<double, double, double> cases[] = {
      {5, 154, 204}, {15, 254, 204}, {-5, 54, 104}, {10, 204, 204}};
  for (const auto& [az, interp, plain] : cases) {
    EXPECT_EQ(s.EvaluateDCinterp(3.0, az), interp) << az;
    EXPECT_EQ(s.EvaluateDC(3.0, az), plain) << az;
  }
  // With an azimuth term of 1, each value also grows by the time since the chosen set's own
  // reference, so the azimuth term of set 0 counts from 0 s and that of set 1 from 10 s.
  s.dc[0].pol[2] = s.dc[1].pol[2] = 1.0;
  EXPECT_EQ(s.EvaluateDCinterp(1.0, 5.0), 150.0 + 5.0);   // from set 0 at 0 s
  EXPECT_EQ(s.EvaluateDCinterp(1.0, 15.0), 250.0 + 5.0);  // from set 1 at 10 s
  EXPECT_EQ(s.EvaluateDCinterp(1.0, 10.0), 200.0);

  polySAR one;
  // With a single set there is no neighbour to give a slope, so at any time the result is the
  // set's own polynomial about its reference of 100 s, even a billion seconds away.
  ASSERT_EQ(one.CreatePolys(1, 0), 0);
  one.dc[0].pol[0] = 7.0, one.dc[0].pol[2] = 0.5, one.dc[0].taz0_s = 100.0;
  for (double az : {-1e9, 104.0, 1e9})
    EXPECT_DOUBLE_EQ(one.EvaluateDCinterp(0.0, az), 7.0 + 0.5 * (az - 100.0));

  polySAR r;  // whole coefficient sets of the rate
  ASSERT_EQ(r.CreatePolys(0, 3), 0);
  const double t[3] = {0.0, 10.0, 30.0};
  // Coefficient k of set i is (i + 1)(k + 1), and set 2 is tripled. That gives k + 1 for set 0,
  // 2(k + 1) for set 1 and 9(k + 1) for set 2.
  for (int i = 0; i < 3; ++i) {
    r.fr[i].taz0_s = t[i];
    for (int k = 0; k < 7; ++k) r.fr[i].pol[k] = (i + 1) * (k + 1) * (i == 2 ? 3.0 : 1.0);
  }
  double coef[7];
  ASSERT_EQ(r.getFRpoly(20.0, coef), 0);  // half way between sets 1 and 2
  for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(coef[k], (2.0 * (k + 1) + 9.0 * (k + 1)) / 2) << k;
  // At 40 s the fraction measured from set 1 is (40 - 10) / 20 = 1.5, so each coefficient is set1
  // + 1.5 (set2 - set1) = 1.5 set2 - 0.5 set1.
  ASSERT_EQ(r.getFRpoly(40.0, coef), 0);  // half a spacing after set 2
  for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(coef[k], 9.0 * (k + 1) * 1.5 - 2.0 * (k + 1) * 0.5);
  // The overload that returns the value itself reports a NaN azimuth time as NaN.
  EXPECT_TRUE(std::isnan(r.EvaluateFRinterp(0.0, NAN)));

  // Two data sets at the same time give no slope: the nearer one is used.
  r.fr[1].taz0_s = 30.0;
  // Sets 1 and 2 now share 30 s, and 50 s is past both, so set 2's own c0 of 9 is used unchanged.
  ASSERT_EQ(r.getFRpoly(50.0, coef), 0);
  EXPECT_EQ(coef[0], 9.0);
  r.fr[0].taz0_s = r.fr[2].taz0_s = 30.0;
  // At 20 s all three sets lie ahead at 30 s, so set 0 answers with its c0 of 1.
  ASSERT_EQ(r.getFRpoly(20.0, coef), 0);
  EXPECT_EQ(coef[0], 1.0);
}

// Each family answers from its own data sets; an empty one with 10 (or NaN), outputs untouched.
TEST_F(PolySarTest, EveryFamilyEvaluatesItsOwnDataSets) {
  // Pointers to the four accessors of one family, so that the same checks run over all six
  // families.
  struct Family {
    int (polySAR::*plain)(double, double, double*);
    int (polySAR::*interp)(double, double, double*);
    int (polySAR::*coefs)(double, double*);
    int (polySAR::*num)(double, int*);
  };
  // The order of the table matches the order of the CreatePolys counts and of the sets array
  // below.
  const Family families[] = {
      {&polySAR::EvaluateDC, &polySAR::EvaluateDCinterp, &polySAR::getDCpoly, &polySAR::getDCnum},
      {&polySAR::EvaluateFR, &polySAR::EvaluateFRinterp, &polySAR::getFRpoly, &polySAR::getFRnum},
      {&polySAR::EvaluateSL2GR, &polySAR::EvaluateSL2GRinterp, &polySAR::getSL2GRpoly,
       &polySAR::getSL2GRnum},
      {&polySAR::EvaluateGR2SL, &polySAR::EvaluateGR2SLinterp, &polySAR::getGR2SLpoly,
       &polySAR::getGR2SLnum},
      {&polySAR::EvaluateSL2THETA, &polySAR::EvaluateSL2THETAinterp, &polySAR::getSL2THETApoly,
       &polySAR::getSL2THETAnum},
      {&polySAR::EvaluateSL2PHI, &polySAR::EvaluateSL2PHIinterp, &polySAR::getSL2PHIpoly,
       &polySAR::getSL2PHInum}};
  // A default object has no data set in any family.
  polySAR empty;
  for (const Family& f : families) {
    // The outputs are preset so the check after the calls can show that failing calls leave them
    // as they were.
    double out = 5.0, coef[7] = {5, 5, 5, 5, 5, 5, 5};
    int index = 4;
    EXPECT_EQ((empty.*f.plain)(0.0, 0.0, &out), 10);
    EXPECT_EQ((empty.*f.interp)(0.0, 0.0, &out), 10);
    EXPECT_EQ((empty.*f.coefs)(0.0, coef), 10);
    EXPECT_EQ((empty.*f.num)(0.0, &index), 10);
    EXPECT_EQ(std::make_tuple(coef[0], index), std::make_tuple(5.0, 4));
  }
  EXPECT_TRUE(std::isnan(empty.EvaluateGR2SL(0.0, 0.0)));
  EXPECT_TRUE(std::isnan(empty.EvaluateSL2PHIinterp(0.0, 0.0)));

  polySAR s;
  // Two data sets in each of the six families.
  ASSERT_EQ(s.CreatePolys(2, 2, 2, 2, 2, 2), 0);
  poly* sets[6][2] = {{&s.dc[0], &s.dc[1]},
                      {&s.fr[0], &s.fr[1]},
                      {&s.sl2gr[0], &s.sl2gr[1]},
                      {&s.gr2sl[0], &s.gr2sl[1]},
                      {&s.sl2theta[0], &s.sl2theta[1]},
                      {&s.sl2phi[0], &s.sl2phi[1]}};
  for (int f = 0; f < 6; ++f) {
    // In family f, set 0 has c0 = f + 1 at 0 s and set 1 has c0 = 10(f + 1) at 10 s.
    sets[f][0]->pol[0] = f + 1, sets[f][1]->pol[0] = 10 * (f + 1);
    sets[f][1]->taz0_s = 10.0;
  }
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    const Family& fam = families[f];
    double out = 0.0, coef[7];
    int index = -1;
    // The plain choice at 5 s is set 1, the first set not before that time.
    EXPECT_EQ((s.*fam.plain)(0.0, 5.0, &out), 0);
    EXPECT_EQ(out, 10.0 * (f + 1));
    // Half way between the two sets: (1 + 10) / 2 = 5.5 times (f + 1).
    EXPECT_EQ((s.*fam.interp)(0.0, 5.0, &out), 0);
    EXPECT_EQ(out, 5.5 * (f + 1));
    // At 15 s, half a spacing past set 1: 1 + 1.5 * 9 = 14.5 times (f + 1).
    EXPECT_EQ((s.*fam.coefs)(15.0, coef), 0);
    EXPECT_EQ(coef[0], 14.5 * (f + 1));
    EXPECT_EQ((s.*fam.num)(15.0, &index), 0);
    EXPECT_EQ(index, 1);
  }
  // The value-returning overloads give the same numbers, with f = 1 for the rate and f = 4 for
  // theta.
  EXPECT_EQ(std::make_tuple(s.EvaluateFR(0.0, 5.0), s.EvaluateSL2THETAinterp(0.0, 5.0)),
            std::make_tuple(20.0, 27.5));
}

// A header rewritten with fewer data sets keeps none of the old; a copy is independent.
TEST_F(PolySarTest, RewritingLeavesNoStaleDataSetsAndCopiesAreIndependent) {
  const std::string file = path("h.xml");
  polySAR s;
  // Counts are given for the six families and then for the extended centroid and rate families:
  // three centroid sets, two extended centroid sets, and one of each other kind.
  ASSERT_EQ(s.CreatePolys(3, 1, 1, 1, 1, 1, 2, 1), 0);
  s.dc[2].pol[0] = 5.0;
  s.dcExt[1].extPol[13] = 2.5;
  ASSERT_EQ(s.writehdr(file.c_str()), 0);
  // A file that cannot be created is reported with 5.
  EXPECT_EQ(s.writehdr(path("no/such/dir.xml").c_str()), 5);
  // A plain data set is too short for an extended one.
  EXPECT_EQ(extended_polyDC().readpar(file.c_str(), "DopplerCentroid-0"), 10);
  polySAR r;
  ASSERT_EQ(r.readhdr(file.c_str()), 0);
  // The last of the fourteen extended coefficients survives writing and reading back.
  EXPECT_EQ(r.dcExt[1].extPol[13], 2.5);
  polySAR c;
  ASSERT_EQ(r.clone(&c), 0);
  r.dc[2].pol[0] = -1.0;
  // The clone keeps the value from before the change to r, and it also keeps the family counts.
  EXPECT_EQ(std::make_tuple(c.dc[2].pol[0], c.nsl2phi), std::make_tuple(5.0, 1));

  // The object is rebuilt with one centroid set and one phi set, and every other count is left at
  // 0.
  s.CreatePolys(1, 0, 0, 0, 0, 1);
  s.sl2phi[0].pol[6] = 42.0;
  ASSERT_EQ(s.writehdr(file.c_str()), 0);
  // Rewriting the same file leaves exactly one centroid block, none of the three written before.
  EXPECT_EQ(occurrences(slurp(file), "<DopplerCentroid-"), 1);
  ASSERT_EQ(r.readhdr(file.c_str()), 0);
  // Reading into r, which still held the earlier sets, replaces them: nothing is merged from the
  // previous read.
  EXPECT_EQ(std::make_tuple(r.dc.size(), r.dcExt.size(), r.sl2phi[0].pol[6]),
            std::make_tuple(size_t{1}, size_t{0}, 42.0));
}

// Damaged headers fail with 1 (counts) or 10 (missing data set), leaving the families empty.
TEST_F(PolySarTest, DamagedHeaders) {
  const std::string six = sixCounts();
  const std::string dc0 = dataSet("DopplerCentroid-0", "5");
  // Each case gives a description, a PolySAR body and the expected code. Counts that are out of
  // range, negative or incomplete give 1. Blocks that are announced but absent give 10. A
  // reference time that is not a number also gives 1.
  const std::tuple<const char*, std::string, int> cases[] = {
      {"1e9 data sets", "<ndc>1000000000</ndc>" + six + dc0, 1},
      {"count beyond int", "<ndc>99999999999999999999</ndc>" + six, 1},
      {"negative count", "<ndc>-2</ndc>" + six, 1},
      {"extended count over its limit", "<ndc>1</ndc>" + six + "<ndcExt>1001</ndcExt>" + dc0, 1},
      {"negative extended count", "<ndc>1</ndc>" + six + "<nfrExt>-1</nfrExt>" + dc0, 1},
      {"fewer blocks than announced", "<ndc>3</ndc>" + six + dc0, 10},
      {"extended block missing", "<ndc>1</ndc>" + six + "<nfrExt>1</nfrExt>" + dc0, 10},
      {"counts block incomplete", "<ndc>1</ndc><nfr>0</nfr>" + dc0, 1},
      {"reference time not a number", "<ndc>1</ndc>" + six + dataSet("DopplerCentroid-0", "nan"),
       1},
  };
  for (const auto& [what, body, code] : cases) {
    polySAR s;
    // The object starts with sets in two families, so the checks show that a failed read clears
    // them rather than keeping the old ones.
    ASSERT_EQ(s.CreatePolys(2, 2), 0);
    EXPECT_EQ(s.readhdr(header(body).c_str()), code) << what;
    EXPECT_TRUE(s.dc.empty() && s.fr.empty() && s.dcExt.empty() && s.frExt.empty()) << what;
    EXPECT_EQ(s.ndc + s.nfr + s.ndcExt + s.nfrExt, 0) << what;
  }

  polySAR s;
  EXPECT_EQ(s.readhdr(path("absent.xml").c_str()), 1);
  // Parameter-file forms. In the first, the rate count sits outside the PolySAR section, so no
  // polynomial is counted at all. In the last, two slant-to-ground sets are announced but only
  // section 0 exists, so the data set is missing and the read gives 10.
  const std::pair<const char*, int> legacy[] = {
      {"[PolySAR]\nnDopCenDataSet = 0\n[Other]\nnFMRateDataSet = 4\n", 1},  // no polynomials
      {"[PolySAR]\nnDopCenDataSet = 1000000000\n", 1},
      {"[PolySAR]\nnDopCenDataSet = many\nnFMRateDataSet = 1\n", 1},
      {"[PolySAR]\nnSlant2Theta = -1\nnFMRateDataSet = 1\n", 1},
      {"[PolySAR]\nnSlant2Ground = 2\n[SlantToGround-0]\nSL2GRpoly_azt0 = 1\n", 10},
  };
  int n = 0;
  // The same object is reused across every case, and each failing read must leave its families
  // empty.
  for (const auto& [text, code] : legacy) {
    const std::string file = path("legacy" + std::to_string(++n) + ".hdr");
    spit(file, text);
    EXPECT_EQ(s.readhdr(file.c_str()), code) << text;
    EXPECT_TRUE(s.sl2gr.empty() && s.dc.empty()) << text;
  }

  // Invalid counts given by a caller change nothing.
  ASSERT_EQ(s.CreatePolys(1, 1), 0);
  EXPECT_EQ(s.CreatePolys(-1, 0), 1);
  EXPECT_EQ(s.CreatePolys(1, 1, 1, 1, 1, polySAR::kMaxDataSets + 1), 1);
  // After the two refused calls, the sizes from the accepted call are still in place.
  EXPECT_EQ(std::make_tuple(s.dc.size(), s.nfr), std::make_tuple(size_t{1}, 1));
}

// Data sets stored out of azimuth order are sorted with their coefficients.
TEST_F(PolySarTest, OutOfOrderDataSetsAreSorted) {
  std::string body = "<ndc>3</ndc>" + std::string(sixCounts());
  // The three blocks are written in the time order 20, 0, 10.
  const char* times[] = {"20", "0", "10"};
  for (int i = 0; i < 3; ++i) {
    std::string set = dataSet("DopplerCentroid-" + std::to_string(i), times[i]);
    // The first ">1<" is the value of coefficient 1, which becomes the set's time, so c0 marks the
    // set and shows that its coefficients moved with it.
    set.replace(set.find(">1<"), 3, ">" + std::string(times[i]) + "<");  // c0 = its time
    body += set;
  }
  polySAR s;
  ASSERT_EQ(s.readhdr(header(body).c_str()), 0);
  // After sorting, set i sits at 10i s and carries c0 = 10i.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::make_tuple(s.dc[i].taz0_s, s.dc[i].pol[0]), std::make_tuple(10.0 * i, 10.0 * i));
}

// With r = 2 and a = 3, each coefficient alone must give its own monomial.
TEST_F(PolySarTest, EachCoefficientWeighsItsOwnTerm) {
  // 1, r, a, r a, r^2, r^3, r^4
  const double monomials[7] = {1, 2, 3, 6, 4, 8, 16};
  poly p;
  // Range 3 with a reference of 1 gives r = 2, and azimuth 13 with a reference of 10 gives a = 3,
  // which matches the monomial table.
  p.trg0_s = 1.0;
  p.taz0_s = 10.0;
  for (int k = 0; k < 7; ++k) {
    for (double& c : p.pol) c = 0.0;
    p.pol[k] = 1.0;
    double v = -1.0;
    EXPECT_EQ(p.EvaluatePoly(3.0, 13.0, &v), 0);
    EXPECT_EQ(v, monomials[k]) << "c" << k;
    // The two-step form takes r and a directly, with no reference times subtracted: first the
    // range terms at r, then the value at a.
    EXPECT_EQ(poly::Value(poly::AtRange(p.pol, 2.0), p.pol, 3.0), monomials[k]) << "c" << k;
  }
  // Worked out from the range terms, the value is the same to the last bit.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> any(-2.0, 2.0);
  for (int trial = 0; trial < 1000; ++trial) {
    double c[7];
    for (double& x : c) x = any(random);
    const double r = any(random), a = any(random);
    ASSERT_EQ(poly::Value(poly::AtRange(c, r), c, a), poly::Value(c, r, a)) << r << " " << a;
  }
  // 1, r, a, r a, a^2, r^2, r a^2, r^2 a, r^3, r^4, r^5, a^3, a^4, a^5
  const double extended[14] = {1, 2, 3, 6, 9, 4, 18, 12, 8, 16, 32, 27, 81, 243};
  extended_poly e;
  // The references give r = 1 - (-1) = 2 and a = 3.5 - 0.5 = 3.
  e.trg0_s = -1.0;
  e.taz0_s = 0.5;
  for (int k = 0; k < 14; ++k) {
    for (double& c : e.extPol) c = 0.0;
    e.extPol[k] = 1.0;
    double v = -1.0;
    const poly& base = e;  // evaluated through the base class as well
    // Called through a poly reference, the evaluation must still reach all fourteen extended
    // coefficients.
    EXPECT_EQ(base.EvaluatePoly(1.0, 3.5, &v), 0);
    EXPECT_EQ(v, extended[k]) << "c" << k;
  }
}

TEST_F(PolySarTest, ParameterFileForms) {
  const std::string file = path("legacy.hdr");
  // The rate's range reference is spelled FRPoly_rgt0 and is still expected as 1.5. The Old
  // sections serve readparold, and the PolySAR section counts one centroid, one rate and one phi
  // set for readhdr.
  spit(file,
       "[DopplerCentroid-0]\nDCpoly = {1 2 3 4 5 6 7}\nDCpoly_azt0 = 1\nDCpoly_rgt0 = 0.5\n"
       "[DopplerRate-0]\nFRpoly = {2 2 3 4 5 6 7}\nFRpoly_azt0 = 2\nFRPoly_rgt0 = 1.5\n"
       "[SlantToGround-0]\nSL2GRpoly = {3 2 3 4 5 6 7}\nSL2GRpoly_azt0 = 3\n"
       "[GroundToSlant-0]\nGR2SLpoly = {4 2 3 4 5 6 7}\nGR2SLpoly_rgt0 = 3.5\n"
       "[SlantToTheta-0]\nSL2THETApoly = {5 2 3 4 5 6 7}\nSL2THETApoly_azt0 = 5\n"
       "SL2THETApoly_rgt0 = 4.5\n"
       "[SlantToPhi-0]\nSL2PHIpoly_rgt0 = 5.5\n"
       "[Old]\nDopCenPol_nCoeff = 5\nDopCenRangeCoeffs = {10 11 12 13 14}\n"
       "DopCenRgRefTimes = 0.0051\nDopCenAzRefSec85Times = 6.5e8\n"
       "AzimuthCoeff = {20 21 22 23 24}\nDopRatRangeCoeff = {30 31 32 33 34 35 36}\n"
       "[Old7]\nDopCenPol_nCoeff = 7\nDopCenRangeCoeffs = {40 41 42 43 44 45 46}\n"
       "[Old6]\nDopCenPol_nCoeff = 6\nDopCenRangeCoeffs = {50 51 52 53 54 55}\n"
       "[PolySAR]\nnDopCenDataSet = 1\nnFMRateDataSet = 1\nnSlant2Phi = 1\n");
  // Family f stores c0 = f, azt0 = f, rgt0 = f - 0.5; missing keys stay 0.
  polyDC dc;
  polyFR fr;
  polySL2GR sl2gr;
  polyGR2SL gr2sl;
  polySL2THETA theta;
  polySL2PHI phi;
  ASSERT_EQ(dc.readpar(file.c_str(), "DopplerCentroid-0"), 0);
  ASSERT_EQ(fr.readpar(file.c_str(), "DopplerRate-0"), 0);
  ASSERT_EQ(sl2gr.readpar(file.c_str(), "SlantToGround-0"), 0);
  ASSERT_EQ(gr2sl.readpar(file.c_str(), "GroundToSlant-0"), 0);
  ASSERT_EQ(theta.readpar(file.c_str(), "SlantToTheta-0"), 0);
  ASSERT_EQ(phi.readpar(file.c_str(), "SlantToPhi-0"), 0);
  const poly* read[] = {&dc, &fr, &sl2gr, &gr2sl, &theta, &phi};
  // Slant-to-ground has no range reference and ground-to-slant no azimuth reference, so both keep
  // 0. Phi has only a range reference, so its coefficients stay 0.
  const double c0[] = {1, 2, 3, 4, 5, 0}, az[] = {1, 2, 3, 0, 5, 0},
               rg[] = {.5, 1.5, 0, 3.5, 4.5, 5.5};
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(read[f]->pol[0], c0[f]) << f;
    EXPECT_EQ(read[f]->pol[6], f == 5 ? 0.0 : 7.0) << f;
    EXPECT_EQ(read[f]->taz0_s, az[f]) << f;
    EXPECT_EQ(read[f]->trg0_s, rg[f]) << f;
  }
  // The whole family set: only the families counted are read.
  polySAR s;
  // Although a SlantToGround-0 section exists, nsl2gr stays 0 because readhdr takes the counts
  // from the PolySAR section.
  ASSERT_EQ(s.readhdr(file.c_str()), 0);
  ASSERT_EQ(std::vector<int>({s.ndc, s.nfr, s.nsl2gr, s.nsl2phi}), std::vector<int>({1, 1, 0, 1}));
  EXPECT_EQ(std::make_tuple(s.dc[0].pol[6], s.fr[0].trg0_s, s.sl2phi[0].trg0_s),
            std::make_tuple(7.0, 1.5, 5.5));
  // A section that holds none of the family's keys is a missing data set.
  EXPECT_EQ(polySL2PHI().readpar(file.c_str(), "SlantToTheta-0"), 10);
  EXPECT_EQ(extended_polyDC().readpar(file.c_str(), "DopplerCentroid-0"), 10);

  // Oldest forms: five coefficients are c0 c1 c4 c5 c6, three c0 c1 c3; others change nothing.
  polyDC old;
  // The five values 10 to 14 land in c0, c1, c4, c5 and c6. The range and azimuth references come
  // from the separate reference-time keys.
  ASSERT_EQ(old.readparold(file.c_str(), "Old"), 0);
  EXPECT_EQ(std::vector<double>(old.pol, old.pol + 7),
            (std::vector<double>{10, 11, 0, 0, 12, 13, 14}));
  EXPECT_EQ(std::make_tuple(old.trg0_s, old.taz0_s), std::make_tuple(0.0051, 6.5e8));
  ASSERT_EQ(old.readparold(file.c_str(), "Old7"), 0);
  // A count of 6 is neither 3, 5 nor 7, so the read returns 0 and keeps the seven coefficients
  // read from Old7.
  ASSERT_EQ(old.readparold(file.c_str(), "Old6"), 0);
  EXPECT_EQ(std::vector<double>(old.pol, old.pol + 7),
            (std::vector<double>{40, 41, 42, 43, 44, 45, 46}));
  // A section without the old keys is a missing data set.
  EXPECT_EQ(old.readparold(file.c_str(), "DopplerCentroid-0"), 10);
  // For the rate, the count selects the source. With 5, AzimuthCoeff goes to c0 c1 c4 c5 c6. With
  // 3, its first three values go to c0 c1 c3. With 7, DopRatRangeCoeff supplies all seven.
  const std::pair<int, std::vector<double>> rates[] = {{5, {20, 21, 0, 0, 22, 23, 24}},
                                                       {3, {20, 21, 0, 22, 0, 0, 0}},
                                                       {7, {30, 31, 32, 33, 34, 35, 36}}};
  for (const auto& [n, pol] : rates) {
    polyFR rate;
    ASSERT_EQ(rate.readparold(file.c_str(), "Old", n), 0);
    EXPECT_EQ(std::vector<double>(rate.pol, rate.pol + 7), pol) << n;
    // A count of 4 is not one of those forms, so the coefficients just read stay as they are.
    ASSERT_EQ(rate.readparold(file.c_str(), "Old", 4), 0);
    EXPECT_EQ(std::vector<double>(rate.pol, rate.pol + 7), pol) << n;
  }
  // Old7 holds no rate keys, so the rate read reports a missing data set.
  EXPECT_EQ(polyFR().readparold(file.c_str(), "Old7", 5), 10);
}

}  // namespace
