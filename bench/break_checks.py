#!/usr/bin/env python3
"""Shows that every benchmark fails when its work is not done.

For each bench program one piece of its work (or the check on it) is broken
on purpose in a throw-away checkout; the intact and the broken program then
run the same case. The intact one must exit 0 and the broken one non-zero.

    bench/break_checks.py WORKDIR [bench_name ...]

WORKDIR gets a detached checkout of HEAD and a Release build of the benches
(keep it beside the repository so the compiler cache is shared). Exits
non-zero when an edit no longer applies, a build fails, an intact run fails
or a broken run still exits 0.
"""
import os
import shutil
import subprocess
import sys

# file: (text, broken text, case filter). Each text must occur exactly once.
EDITS = {
    'bench_rvf': ('if (!bench::Check(state, items == g_items, "the loaded document lost items")) return;',
                  'if (!bench::Check(state, items == g_items + 1, "the loaded document lost items")) return;',
                  'BM_LoadRVF'),
    'bench_rvhtml': ('last.count("<a ") == d.links', 'last.count("<a ") == d.links + 1', 'BM_DesignHtml'),
    'bench_richtext': ('    d->FindDrawItemAtPos(x, y, false, offs, no);\n', '    no = -1;\n', 'BM_HitTest'),
    'bench_rvedit': ('  for (auto _ : state) d.doc.KeyTyped(QStringLiteral("x"));', '  for (auto _ : state) {}',
                     'BM_Keystroke'),
    'bench_richtextedit': ('    QKeyEvent press(QEvent::KeyPress, k, mods, text);\n'
                           '    QApplication::sendEvent(&rt, &press);\n',
                           '    (void)k; (void)mods; (void)text;  // the key press held back\n',
                           'BM_EditorKeystroke'),
    'bench_rvformat': ('    d.doc.Format();\n', '', 'BM_FullFormat'),
    'bench_textbox': ('SetPlainText(c, bigText().plain,', 'SetPlainText(c, bigText().plain.left(1000),',
                      'BM_Paste50PagesOfPlainText'),
    'bench_textbox_editor': ('  for (auto _ : state) {\n    bold->trigger();',
                             '  for (auto _ : state) {\n    (void)bold;', 'BM_BoldWholeDocument'),
    'bench_editor': ('        own = timed(e, &viewTotal, [&] { e->actSelectAllExecute(); });',
                     '        own = timed(e, &viewTotal, [&] {});', 'BM_Editor/select_all/'),
    'bench_export': ('run.shapePictures = presentFiles(out + job.PicturePrefix(), drawnNames);',
                     'run.shapePictures = 0;', 'with_pictures'),
    'bench_resample': ('    QImage& out = keep ? kept : fresh;\n    tavolin::ResampleGraphic(size.width(), size.height(), kMitchell, out, src);\n',
                       '    QImage& out = keep ? kept : fresh;\n    out = QImage();\n', 'down_800x600/'),
    'bench_xmldom': ('for (const QString& n : names) total += GetXmlAttr(e, n).size();',
                     'for (const QString& n : names) total += n.size();', 'BM_ReadAllAttributes'),
    'bench_site': ('    if (site.LoadFromFile(g_site) != 1) return tavolin::bench::Fail(state, "cannot open the site");\n'
                   '    benchmark::DoNotOptimize(site.GetPageCount());\n',
                   '    benchmark::DoNotOptimize(site.GetPageCount());\n', 'BM_OpenSite'),
    'bench_ftp_publish': ('for (const QString& p : pages) job->AddRootFile(folder + p, p);',
                          'for (const QString& p : pages.mid(1)) job->AddRootFile(folder + p, p);', '^plain/'),
    'bench_rvtable': ('if (t->CellEditor() != ed) Fail(state, "the cell\'s editor closed");',
                      'if (true) Fail(state, "the cell\'s editor closed");', 'BM_TableKeystrokeInCellEditor'),
}


def run(cmd, **kw):
    print('+', ' '.join(cmd), flush=True)
    return subprocess.run(cmd, **kw).returncode


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    work = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or sorted(EDITS)
    top = subprocess.check_output(['git', 'rev-parse', '--show-toplevel'],
                                  cwd=os.path.dirname(os.path.abspath(__file__)), text=True).strip()
    src, build, intact = os.path.join(work, 'src'), os.path.join(work, 'build'), os.path.join(work, 'intact')
    os.makedirs(work, exist_ok=True)
    if os.path.exists(src):
        run(['git', '-C', top, 'worktree', 'remove', '--force', src])
    if run(['git', '-C', top, 'worktree', 'add', '--detach', src, 'HEAD']) != 0:
        return 1
    try:
        for name in names:
            if not os.path.exists(os.path.join(src, 'bench', name + '.cpp')):
                print(f'{name}: no such bench')
                return 1
        if run(['cmake', '-S', src, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                '-DTAVOLIN_BENCH=ON'], stdout=subprocess.DEVNULL) != 0:
            return 1
        jobs = os.environ.get('JOBS', '3')
        if run(['cmake', '--build', build, '-j', jobs, '--target'] + names) != 0:
            return 1
        os.makedirs(intact, exist_ok=True)
        for name in names:
            shutil.copy2(os.path.join(build, 'bench', name), os.path.join(intact, name))
        for name in names:
            old, new, _ = EDITS[name]
            path = os.path.join(src, 'bench', name + '.cpp')
            text = open(path).read()
            if text.count(old) != 1:
                print(f'{name}: the text to break is no longer there once; update this script')
                return 1
            open(path, 'w').write(text.replace(old, new))
        if run(['cmake', '--build', build, '-j', jobs, '--target'] + names) != 0:
            return 1
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
        results = []
        for name in names:
            case = EDITS[name][2]
            args = [f'--benchmark_filter={case}', '--benchmark_min_time=0.01']
            good = run([os.path.join(intact, name)] + args, env=env, stdout=subprocess.DEVNULL)
            bad = run([os.path.join(build, 'bench', name)] + args, env=env, stdout=subprocess.DEVNULL)
            results.append((name, case, good, bad))
        print(f'\n{"bench":24} {"case":28} intact broken')
        failed = False
        for name, case, good, bad in results:
            ok = good == 0 and bad != 0
            failed |= not ok
            print(f'{name:24} {case:28} {good:6} {bad:6}  {"ok" if ok else "NOT SHOWN"}')
        return 1 if failed else 0
    finally:
        run(['git', '-C', top, 'worktree', 'remove', '--force', src])


if __name__ == '__main__':
    sys.exit(main())
