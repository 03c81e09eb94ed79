# Read by ctest (a TEST_INCLUDE_FILES entry of tests/CMakeLists.txt) after the tests of every test
# program are listed, from the names they are listed by:
#
# - The parity roads of a source (tests/e2e/parity_test.cpp) compare builds made once per run by
#   the source's setup tests: Corpus/ParityPeer.FontmakeVariable/<source> and FontmakeStatics
#   (fontmake's variable font and static instances, in the build folder's parity-peers/) and
#   Corpus/ParityPeer.Ours/<source> (ours, in parity-ours/). Each is a fixture its roads require
#   (and the static build of a .glyphs source requires the variable build, whose masters it reads):
#   ctest runs it first, also for `ctest -R` naming one road, and does not run a road whose
#   build failed.
# - ctest starts the costliest tests first. Until it has timed a test in this build folder, a
#   test's cost is the COST given here (the seconds each long test took), so that on a clean
#   clone fontmake's builds and the long roads start first and the short tests run beside them
#   instead of after them.

# Seconds each test took in a run of the whole suite (ctest -j 8 on a shared machine: the figures
# weigh the tests against each other; their sum, not their size, sets the time on two processors),
# for the tests that take over a minute; the parity tests by source below.
set(quillery_costs
  "Compile/VariablePeer.InstancesAgreeWithFontmake/1 150"
  "ParityBinaries.RebuiltSourceSansMatchesTheOriginal 130"
  "Compile/VariablePeer.InstancesAgreeWithFontmake/0 100"
  "SfntPeers.TablesAndOutlinesEqualFontTools 100"
  "CompileStatedValues.EachStatedValueIsWrittenAsFontmakeWritesIt 80"
  "SkeletonizeCorpus.MulishBoldInEveryMode 80"
)

# The same for fontmake's builds of each source and its three roads: the variable build, the
# static build, the own road, the exported road, the .glyphs export road (0: skipped or short). A
# setup test's cost counts the longest road that waits for it, so that the longest chain starts
# first.
# A source whose own road is not run yet (own_road_pending in the test) costs 0 there and for
# fontmake's static build, which is not made for it.
set(quillery_parity_costs
  "NotoSerifDevanagari_glyphspackage 180 1380 250 0 460"
  "NotoSansBengali_glyphspackage 170 600 200 0 220"
  "Signika_glyphs 110 490 240 630 250"
  "Mulish_designspace 20 170 130 250 0"
  "Mulish_Italic_glyphs 50 150 130 260 110"
  "Mulish_glyphs 70 130 110 300 100"
  "NotoNaskhArabic_glyphspackage 30 80 140 260 120"
  "GoogleSansCode_glyphspackage 80 110 50 0 0"
  "Dosis_glyphs 30 70 80 0 60"
  "NotoSansHebrew_glyphs 10 70 80 100 30"
)

function(quillery_order_tests)
  foreach(entry IN LISTS quillery_parity_costs)
    string(REPLACE " " ";" entry "${entry}")
    list(GET entry 0 source)
    list(SUBLIST entry 1 -1 cost_${source})
  endforeach()
  foreach(entry IN LISTS quillery_costs)
    string(REPLACE " " ";" entry "${entry}")
    list(GET entry 0 test)
    list(GET entry 1 cost)
    set(cost_of_${test} ${cost})
  endforeach()
  foreach(program core_tests app_tests e2e_tests)
    foreach(test IN LISTS ${program}_TESTS)
      if(test MATCHES "^Corpus/ParityPeer\\.(FontmakeVariable|FontmakeStatics|Ours)/(.+)$")
        set(kind ${CMAKE_MATCH_1})
        set(source ${CMAKE_MATCH_2})
        if(kind STREQUAL "FontmakeVariable")
          set_tests_properties("${test}" PROPERTIES FIXTURES_SETUP "parity_peer_variable.${source}")
        elseif(kind STREQUAL "FontmakeStatics")
          set_tests_properties("${test}" PROPERTIES FIXTURES_SETUP "parity_peer_static.${source}")
          # A .glyphs source's static build reads the masters its variable build wrote.
          if(source MATCHES "_glyphs(package)?$")
            set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "parity_peer_variable.${source}")
          endif()
        else()
          set_tests_properties("${test}" PROPERTIES FIXTURES_SETUP "parity_ours.${source}")
        endif()
      elseif(test MATCHES "^Corpus/Parity\\.ExportsMatchFontmake/(.+)$")
        set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED
          "parity_peer_variable.${CMAKE_MATCH_1};parity_peer_static.${CMAKE_MATCH_1};parity_ours.${CMAKE_MATCH_1}")
      elseif(test MATCHES "^Corpus/Parity\\.ExportedSourcesBuildWithFontmakeToOurFonts/(.+)$")
        set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "parity_ours.${CMAKE_MATCH_1}")
      elseif(test MATCHES "^Corpus/Parity\\.ExportedGlyphsBuildsWithFontmakeAsTheSource/(.+)$")
        set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "parity_peer_variable.${CMAKE_MATCH_1}")
      endif()
      set(road "")
      if(test MATCHES "^Corpus/Parity(Peer)?\\.([A-Za-z]+)/(.+)$")
        set(road ${CMAKE_MATCH_2})
        set(source ${CMAKE_MATCH_3})
      endif()
      if(road AND DEFINED cost_${source})
        list(GET cost_${source} 0 variable)
        list(GET cost_${source} 1 static)
        list(GET cost_${source} 2 own)
        list(GET cost_${source} 3 exported)
        list(GET cost_${source} 4 glyphs)
        if(road STREQUAL "FontmakeVariable")
          set(cost ${own})
          if(source MATCHES "_glyphs(package)?$")
            math(EXPR cost "${static} + ${own}")
          endif()
          if(glyphs GREATER cost)
            set(cost ${glyphs})
          endif()
          math(EXPR cost "${variable} + ${cost}")
        elseif(road STREQUAL "FontmakeStatics")
          math(EXPR cost "${static} + ${own}")
        elseif(road STREQUAL "Ours")
          set(cost ${own})
          if(exported GREATER own)
            set(cost ${exported})
          endif()
        elseif(road STREQUAL "ExportsMatchFontmake")
          set(cost ${own})
        elseif(road STREQUAL "ExportedSourcesBuildWithFontmakeToOurFonts")
          set(cost ${exported})
        else()
          set(cost ${glyphs})
        endif()
        set_tests_properties("${test}" PROPERTIES COST ${cost})
      elseif(DEFINED cost_of_${test})
        set_tests_properties("${test}" PROPERTIES COST ${cost_of_${test}})
      endif()
    endforeach()
  endforeach()
endfunction()
quillery_order_tests()
