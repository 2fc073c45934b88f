#!/usr/bin/env python3
"""Tests of check_layers.py on small trees written for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")


def check(files):
    """Runs the checker on a tree of {path: text}; returns (exit status, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        run = subprocess.run([sys.executable, CHECKER, root],
                             capture_output=True, text=True, check=False)
        return run.returncode, run.stdout + run.stderr


def include(*paths):
    return "".join(f'#include "{path}"\n' for path in paths)


class LayerRules(unittest.TestCase):
    def test_includes_down_the_layers_pass(self):
        status, output = check({
            "dbengine/table.h": "",
            "dbengine/table.cpp": include("dbengine/table.h"),
            "lesson/grades.cpp": "#include <vector>\n" + include("dbengine/table.h"),
            "platform/platform.h": include("platform/frontend/frontend.h"),
            "platform/frontend/frontend.h": "",
            "platform/frontend/tty.cpp": include("platform/platform.h"),
            "tests/lesson/grades_test.cpp": include("lesson/grades.cpp", "platform/platform.h"),
        })
        self.assertEqual(status, 0, output)
        self.assertIn("0 across the layers, 0 include circles", output)

    def test_an_include_up_the_layers_is_named_with_its_line(self):
        cases = [
            # including file, included file, layers named
            ("dbengine/table.cpp", "lesson/grades.h", "dbengine may not include the layer lesson"),
            ("platform/machine.cpp", "platform/frontend/tty.h",
             "platform_core may not include the layer frontends"),
            ("bench/db/bench.cpp", "tests/support/temp_dir.h",
             "bench may not include the layer tests"),
            ("tools/dbftool/main.cpp", "tools/pavocourse/build.h",
             "dbftool may not include the layer pavocourse"),
        ]
        for including, included, message in cases:
            with self.subTest(including=including, included=included):
                status, output = check({including: "// one\n" + include(included), included: ""})
                self.assertEqual(status, 1, output)
                self.assertIn(f"{including}:2: includes {included}: the layer {message}", output)

    def test_a_folder_without_a_layer_is_a_fault(self):
        status, output = check({"gadgets/knob.cpp": "", "dbengine/table.cpp": ""})
        self.assertEqual(status, 1, output)
        self.assertIn("gadgets/knob.cpp: the folder gadgets has no layer", output)

    def test_build_and_hidden_folders_are_left_out(self):
        status, output = check({
            "build-dev/gadgets/knob.cpp": include("tests/x.h"),
            ".cache/knob.cpp": "",
            "dbengine/table.cpp": "",
        })
        self.assertEqual(status, 0, output)
        self.assertIn("1 files", output)

    def test_an_include_is_looked_up_beside_its_file_before_the_top(self):
        # "lesson/grades.h" names the engine's own dbengine/lesson/grades.h, not the lesson's.
        tree = {
            "dbengine/table.cpp": include("lesson/grades.h"),
            "dbengine/lesson/grades.h": "",
            "lesson/grades.h": "",
        }
        status, output = check(tree)
        self.assertEqual(status, 0, output)
        del tree["dbengine/lesson/grades.h"]
        status, output = check(tree)
        self.assertIn("dbengine/table.cpp:1: includes lesson/grades.h", output)

    def test_an_include_found_nowhere_in_the_tree_is_left_out(self):
        status, output = check({"dbengine/table.cpp": include("grades.h", "lesson/none.h")})
        self.assertEqual(status, 0, output)
        self.assertIn("0 includes in the tree", output)


class Circles(unittest.TestCase):
    CIRCLE = {
        "drill/menu.h": "",
        "drill/menu.cpp": include("drill/menu.h", "drill/report.h"),
        "drill/report.h": "",
        "drill/report.cpp": include("drill/report.h", "drill/start.h"),
        "drill/start.h": include("drill/menu.h"),
        "drill/start.cpp": include("drill/start.h"),
        "drill/title.cpp": include("drill/menu.h"),
    }

    def test_a_circle_through_headers_and_sources_is_a_fault(self):
        status, output = check(self.CIRCLE)
        self.assertEqual(status, 1, output)
        self.assertIn("include circle of 3 units: drill/menu drill/report drill/start", output)
        self.assertIn("drill/menu.cpp:2 includes drill/report", output)
        self.assertIn("drill/report.cpp:2 includes drill/start", output)
        self.assertIn("drill/start.h:1 includes drill/menu", output)
        self.assertNotIn("drill/title ", output)

    def test_a_header_and_its_source_are_one_unit(self):
        status, output = check({
            "uilib/crt.h": "",
            "uilib/crt.cpp": include("uilib/crt.h", "uilib/keys.h"),
            "uilib/keys.h": "",
            "uilib/keys.cpp": include("uilib/keys.h"),
        })
        self.assertEqual(status, 0, output)
        status, output = check({
            "uilib/crt.h": "",
            "uilib/crt.cpp": include("uilib/crt.h", "uilib/keys.h"),
            "uilib/keys.h": "",
            "uilib/keys.cpp": include("uilib/keys.h", "uilib/crt.h"),
        })
        self.assertEqual(status, 1, output)
        self.assertIn("include circle of 2 units: uilib/crt uilib/keys", output)


if __name__ == "__main__":
    unittest.main()
