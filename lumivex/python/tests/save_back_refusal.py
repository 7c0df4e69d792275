"""The check the script save tests share for a save back io.save must
refuse: the file would lose what the document cannot give back, so the save
raises instead, and the file is kept as it was."""
import lumivex


def refused(image, path, loss, before, what):
    """io.save of `image` onto `path`, whose bytes are `before`: it must
    raise naming the file and `loss` (a line of its own, "・" first), and
    leave the file byte for byte. The failures found, each led by `what`."""
    failures = []
    try:
        lumivex.io.save(image, path)
        failures.append(what + ": saved back without a word")
    except lumivex.LumivexException as e:
        if path not in str(e) or ("\n・" + loss) not in str(e):
            failures.append(what + ": %s" % e)
    with open(path, "rb") as f:
        if f.read() != before:
            failures.append(what + ": the file changed")
    return failures
