# Runs of hb-shape through long-lived `hb-shape --batch` processes, one per font and thread: a run
# is one line of hb-shape's own arguments (the font first) separated by ';', and its output is
# what a process of its own would print, so a comparison that shapes a font hundreds of times
# starts hb-shape and reads the font once per thread instead of once per run (hb-shape keeps the
# face of the font file the previous line named).
#
# hb-shape prints nothing between runs: a run gives one output line per line of its --text-file,
# which is how the end of a run is found. A run hb-shape fails (it then leaves batch mode and ends)
# gives the lines it printed before, as a process of its own would, and what hb-shape wrote on
# its error stream goes to this script's; the next run of that font starts a new process. A run a
# batch line cannot carry (a ';' or a line break in an argument, a line over hb-shape's 4092
# bytes or 64 arguments) is run as a process of its own.
import os
import subprocess
import sys
import tempfile
import threading

LINE_BYTES = 4000  # hb-shape reads a batch line of up to 4092 bytes
ARGUMENTS = 63  # and up to 64 arguments, its own name first


class Shaper:
    def __init__(self, env=None):
        self.env = env
        self.local = threading.local()
        self.lock = threading.Lock()
        self.processes = []

    def run(self, args, text_file):
        """hb-shape's standard output for `args` (its arguments, the font first), whose strings are
        those of `text_file` (the file the arguments give as --text-file=)."""
        with open(text_file, "rb") as f:
            data = f.read()
        lines = data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)
        line = ";".join(args) + "\n"
        if (not lines or len(args) > ARGUMENTS or len(line.encode()) > LINE_BYTES
                or any(";" in a or "\n" in a or "\r" in a or not a for a in args)):
            return subprocess.run(["hb-shape"] + args, capture_output=True, text=True, env=self.env).stdout
        process = self.process(args[0])
        out = []
        try:
            process.stdin.write(line)
            process.stdin.flush()
            while len(out) < lines:
                got = process.stdout.readline()
                if not got:
                    break
                out.append(got)
        except BrokenPipeError:
            pass
        if len(out) < lines:
            self.failed(args[0], process)
        return "".join(out)

    def process(self, font):
        running = self.local.__dict__.setdefault("running", {})
        if font not in running:
            errors = tempfile.TemporaryFile()
            process = subprocess.Popen(["hb-shape", "--batch"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=errors, text=True, env=self.env)
            process.errors = errors
            with self.lock:
                self.processes.append(process)
            running[font] = process
        return running[font]

    def failed(self, font, process):
        del self.local.running[font]
        self.finish(process)
        process.errors.seek(0)
        sys.stderr.write(process.errors.read().decode(errors="replace"))
        process.errors.close()

    @staticmethod
    def finish(process):
        try:
            process.stdin.close()
        except BrokenPipeError:
            pass
        process.stdout.close()
        process.wait()

    def close(self):
        """Ends every process (each reads the end of its input and leaves)."""
        with self.lock:
            processes, self.processes = self.processes, []
        for process in processes:
            if process.returncode is None:
                self.finish(process)
                process.errors.close()
